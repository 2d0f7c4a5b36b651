/*
 * Runs store jobs on threads that own their connections. Pool threads share one queue, each using
 * its own Db, while the writer's single thread passes the first waiting write to run_write_group,
 * which draws more from the same queue. Stopping closes the queue, joins, then frees the
 * connections, in that order because running jobs still use them.
 */
#include "platform/worker_pool.h"

#include <exception>

#include "log.h"

namespace verbix::backend {

WorkerPool::WorkerPool(std::string name, std::vector<std::unique_ptr<store::Db>> connections,
                       std::size_t max_queued)
    : name_(std::move(name)), jobs_(max_queued), connections_(std::move(connections)) {
  // Each thread refers to its Db directly, which stays in place until stop clears connections_.
  for (auto& db : connections_) threads_.emplace_back([this, &db = *db] { work(db); });
}

WorkerPool::~WorkerPool() {
  stop();
}

bool WorkerPool::submit(Job job) {
  return jobs_.push(std::move(job));
}

void WorkerPool::stop() {
  jobs_.close();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  connections_.clear();
}

void WorkerPool::work(store::Db& db) {
  while (auto job = jobs_.wait()) {
    try {
      (*job)(db);
    } catch (const std::exception& e) {
      // Jobs answer their own failures; this only guards the thread.
      log_error(name_ + " worker: " + e.what());
    }
  }
}

Writer::Writer(std::unique_ptr<store::Db> db, const Platform& platform, std::size_t max_queued,
               GroupLimits limits)
    : platform_(platform), limits_(limits), jobs_(max_queued), db_(std::move(db)) {
  thread_ = std::thread([this] { work(); });
}

Writer::~Writer() {
  stop();
}

bool Writer::submit(WriteJob job) {
  return jobs_.push(std::move(job));
}

void Writer::stop() {
  jobs_.close();
  // A second stop, such as the destructor's after an explicit one, finds nothing left to join.
  if (thread_.joinable()) thread_.join();
  db_.reset();
}

void Writer::work() {
  while (auto first = jobs_.wait()) {
    try {
      // An empty queue ends the group at once, so a lone write does not wait for company.
      run_write_group(
          platform_, *db_, std::move(*first), [this] { return jobs_.try_pop(); }, limits_);
    } catch (const std::exception& e) {
      // The group answers its own failures; this only guards the thread.
      log_error(std::string("writer: ") + e.what());
    }
  }
}

}  // namespace verbix::backend
