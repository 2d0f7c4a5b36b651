/*
 * Jobs wait in one queue and are taken in order by threads that each keep one connection. The
 * mutex guards the queue and the stop flag; the condition variable wakes idle threads.
 */
#include "http/worker_pool.h"

#include <exception>

#include "log.h"

namespace verbix::backend {

WorkerPool::WorkerPool(std::string name, std::vector<std::unique_ptr<store::Db>> connections,
                       std::size_t max_queued)
    : name_(std::move(name)), max_queued_(max_queued), connections_(std::move(connections)) {
  for (auto& db : connections_) threads_.emplace_back([this, &db = *db] { work(db); });
}

WorkerPool::~WorkerPool() {
  stop();
}

bool WorkerPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= max_queued_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::stop() {
  {
    std::lock_guard lock(mutex_);
    // Makes a repeated call harmless, such as the destructor's after an explicit stop().
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Join before clearing connections_, because the threads hold references to them until they end.
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  connections_.clear();
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void WorkerPool::work(store::Db& db) {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to finish
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so other threads can take jobs while this one runs.
    try {
      job(db);
    } catch (const std::exception& e) {
      // Jobs answer their own failures; this only guards the thread.
      log_error(name_ + " worker: " + e.what());
    }
  }
}

}  // namespace verbix::backend
