// Threads that own store connections: one pool of a single thread holds the
// writer, another several readers. A job runs on one of the pool's threads with
// that thread's connection; the network threads only hand jobs over and never
// wait for the store.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  std::size_t queued() const;

 private:
  void work(store::Db& db);

  std::string name_;
  std::size_t max_queued_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<store::Db>> connections_;
  std::vector<std::thread> threads_;
};

}  // namespace verbix::backend
