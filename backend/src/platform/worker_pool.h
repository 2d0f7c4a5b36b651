// Threads that own store connections: several readers in one pool, and the
// one writer. A job runs on such a thread with that thread's connection; the
// network threads only hand jobs over and never wait for the store.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/job_queue.h"
#include "platform/write_group.h"
#include "store/db.h"

namespace verbix::backend {

class WorkerPool {
 public:
  using Job = std::function<void(store::Db&)>;

  // One thread per connection given. At most `max_queued` jobs wait; more are refused.
  WorkerPool(std::string name, std::vector<std::unique_ptr<store::Db>> connections,
             std::size_t max_queued);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // False when the queue is full or the pool has stopped: the caller answers "busy".
  bool submit(Job job);
  // Runs the jobs already queued, then joins the threads and closes the connections.
  void stop();
  std::size_t queued() const { return jobs_.size(); }

 private:
  void work(store::Db& db);

  std::string name_;
  JobQueue<Job> jobs_;
  std::vector<std::unique_ptr<store::Db>> connections_;
  std::vector<std::thread> threads_;
};

// The one writer: a thread that owns the writing connection. Writes that queue
// up while it works run together as one group commit (platform/write_group.h), so
// many tills selling at once share each sync to disk.
class Writer {
 public:
  Writer(std::unique_ptr<store::Db> db, const Platform& platform, std::size_t max_queued,
         GroupLimits limits);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // False when the queue is full or the writer has stopped: the caller answers "busy".
  bool submit(WriteJob job);
  // Runs the writes already queued, then joins the thread and closes the connection.
  void stop();
  std::size_t queued() const { return jobs_.size(); }

 private:
  void work();

  const Platform& platform_;
  const GroupLimits limits_;
  JobQueue<WriteJob> jobs_;
  std::unique_ptr<store::Db> db_;
  std::thread thread_;
};

}  // namespace verbix::backend
