/*
 * Moves one socket through reading, an optional wait and work phase, writing, draining and close.
 * Received bytes go into the request reader; answer() turns a response into bytes, and once
 * write() has sent them all, drain() takes over until the peer closes or time runs out. due() and
 * expire() work from the same deadlines, so a loop can sleep until the first and then call the
 * second. Nothing here locks, so calls must not overlap.
 */
#include "core/photo_upload/connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "common/text.h"

namespace verbix::photo_upload {
namespace {

// After the answer, the peer may still be sending a body nobody reads. Closing
// with unread bytes resets the connection, and the peer may lose the answer
// with it; so input is thrown away for a moment first.
constexpr std::chrono::seconds kDrainTime{2};
// Bounds one drain() call, so a peer that sends fast cannot keep its caller busy.
constexpr std::size_t kDrainPerWake = 64 * 1024;

// EINTR counts too: the caller simply returns and tries again at the next wake.
bool would_block(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

}  // namespace

Connection::Connection(UniqueFd fd, std::uint32_t peer, Clock::time_point now,
                       const ServerLimits& limits)
    : fd_(std::move(fd)),
      peer_(peer),
      read_timeout_(limits.read_timeout),
      request_deadline_(now + limits.request_deadline),
      idle_deadline_(now + limits.read_timeout) {}

int Connection::poll_events() const {
  switch (phase_) {
    case Phase::kReading:
    case Phase::kDraining: return POLLIN;
    case Phase::kWriting: return POLLOUT;
    case Phase::kWaitingForSlot: return 0;  // still told about errors and hang-ups
    default: return -1;
  }
}

Connection::Clock::time_point Connection::due() const {
  switch (phase_) {
    case Phase::kReading: return std::min(request_deadline_, idle_deadline_);
    case Phase::kWaitingForSlot: return request_deadline_;
    case Phase::kWriting:
    case Phase::kDraining: return phase_deadline_;
    // Already due whatever the time, while kWorking falls to the default and has no deadline at
    // all.
    case Phase::kClosed: return Clock::time_point::min();
    default: return Clock::time_point::max();
  }
}

void Connection::read(Clock::time_point now) {
  if (phase_ != Phase::kReading || !reader_.reading()) return;
  char buf[kReadSize];
  ssize_t n = ::recv(fd_.get(), buf, reader_.next_read_size(), 0);
  if (n > 0) {
    // Only the idle deadline moves. With the default limits, a byte every 10 seconds never trips
    // the 15-second one, but the request still ends at 120 seconds.
    idle_deadline_ = now + read_timeout_;
    reader_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
  } else if (n == 0) {
    reader_.end_of_stream();
  } else if (!would_block(errno)) {
    reader_.read_failed(system_text(errno));
  }
}

void Connection::read_body(Clock::time_point now) {
  phase_ = Phase::kReading;
  // Waiting for a slot may have used up the old idle deadline; the request deadline keeps running.
  idle_deadline_ = now + read_timeout_;
  reader_.read_body();
}

void Connection::answer(const Response& response, Clock::time_point now) {
  out_ = serialize(response);
  sent_ = 0;
  // Frees the request's buffers, which may hold a whole body, before the answer goes out.
  reader_ = RequestReader();
  phase_ = Phase::kWriting;
  // Set once and not extended by partial sends, so the entire answer has to leave within this
  // time.
  phase_deadline_ = now + read_timeout_;
  write(now);
}

void Connection::write(Clock::time_point now) {
  while (phase_ == Phase::kWriting && sent_ < out_.size()) {
    ssize_t n = ::send(fd_.get(), out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
    // sent_ keeps the position, so the next call goes on from there.
    if (n < 0 && would_block(errno)) return;
    if (n <= 0) return close();  // the phone went away: nothing to tell it
    sent_ += static_cast<std::size_t>(n);
  }
  // Reached with everything sent, or in another phase, where the shutdown below must not happen.
  if (phase_ != Phase::kWriting) return;
  out_ = std::string();
  ::shutdown(fd_.get(), SHUT_WR);
  phase_ = Phase::kDraining;
  phase_deadline_ = now + kDrainTime;
}

void Connection::drain() {
  char buf[kReadSize];
  for (std::size_t taken = 0; taken < kDrainPerWake;) {
    ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
    if (n < 0 && would_block(errno)) return;
    if (n <= 0) return close();
    taken += static_cast<std::size_t>(n);
  }
}

void Connection::expire(Clock::time_point now) {
  switch (phase_) {
    case Phase::kReading:
      // Answered the way a failed read is, with the system's text.
      if (now >= request_deadline_) return answer(text_response(400, system_text(ETIMEDOUT)), now);
      if (now >= idle_deadline_) return answer(text_response(400, system_text(EAGAIN)), now);
      return;
    case Phase::kWaitingForSlot:
      if (now >= request_deadline_) answer(text_response(400, system_text(ETIMEDOUT)), now);
      return;
    case Phase::kWriting:
    case Phase::kDraining:
      if (now >= phase_deadline_) close();
      return;
    default: return;
  }
}

// Resetting the reader and the output releases their memory even if the object itself lives on.
void Connection::close() {
  fd_.reset();
  reader_ = RequestReader();
  out_ = std::string();
  phase_ = Phase::kClosed;
}

}  // namespace verbix::photo_upload
