// The queue in front of a store thread: bounded, so a flood of requests is
// answered "busy" instead of piling up, and closed on stop, after which the
// threads finish what is queued and end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace verbix::backend {

template <class Job>
class JobQueue {
 public:
  explicit JobQueue(std::size_t max_queued) : max_queued_(max_queued) {}

  // False when the queue is full or closed: the caller answers "busy".
  bool push(Job job) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || jobs_.size() >= max_queued_) return false;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

  // The next job, waiting for one; nullopt once the queue is closed and empty.
  std::optional<Job> wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
    return take();
  }

  // The next job if one is queued now.
  std::optional<Job> try_pop() {
    std::lock_guard lock(mutex_);
    return take();
  }

  // Takes no more jobs; those queued still come out. False if it was already closed.
  bool close() {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      closed_ = true;
    }
    wake_.notify_all();
    return true;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  std::optional<Job> take() {
    if (jobs_.empty()) return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  const std::size_t max_queued_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool closed_ = false;
};

}  // namespace verbix::backend
