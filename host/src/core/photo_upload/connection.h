// One phone's connection as the server's loop drives it, from the first byte
// of the request to the close. Every call does what the non-blocking socket
// allows right now and returns; the loop decides what comes next from the
// phase and from the request reader's state.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/unique_fd.h"
#include "core/photo_upload/request_reader.h"
#include "core/photo_upload/response.h"
#include "core/photo_upload/server_limits.h"

namespace verbix::photo_upload {

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Phase {
    kReading,         // the head, or the body of an upload that has its slot
    kWaitingForSlot,  // an upload whose body waits until fewer are running
    kWorking,         // a worker is reading the body
    kWriting,         // the answer is going out
    kDraining,        // answered; what the peer still sends is thrown away
    kClosed,
  };

  Connection(UniqueFd fd, std::uint32_t peer, Clock::time_point now, const ServerLimits& limits);

  Phase phase() const { return phase_; }
  int fd() const { return fd_.get(); }
  std::uint32_t peer() const { return peer_; }
  RequestReader& reader() { return reader_; }
  // poll() events to wait for; -1 when the socket is not to be watched.
  int poll_events() const;
  // The next instant expire() has something to do.
  Clock::time_point due() const;

  // One read into the request reader (kReading).
  void read(Clock::time_point now);
  // The upload's turn has come: go on with the body (or wait for it first).
  void read_body(Clock::time_point now);
  void wait_for_slot() { phase_ = Phase::kWaitingForSlot; }
  void start_work() { phase_ = Phase::kWorking; }
  // Starts writing the answer; the request is dropped.
  void answer(const Response& response, Clock::time_point now);
  // kWriting: as much of the answer as the socket takes. kDraining: discards input.
  void write(Clock::time_point now);
  void drain();
  // Answers a request that ran out of time, or closes a stuck answer or drain.
  void expire(Clock::time_point now);
  void close();

  // The upload slot this connection holds, if any.
  bool holds_slot = false;

 private:
  UniqueFd fd_;
  std::uint32_t peer_;
  std::chrono::milliseconds read_timeout_;
  Phase phase_ = Phase::kReading;
  RequestReader reader_;
  Clock::time_point request_deadline_;  // head and body together
  Clock::time_point idle_deadline_;     // silence since the last read
  Clock::time_point phase_deadline_;    // writing or draining
  std::string out_;
  std::size_t sent_ = 0;
};

}  // namespace verbix::photo_upload
