// Reading one HTTP/1.1 request from a phone, fed piece by piece from the
// socket. No socket code here, so the fuzzer and the tests drive it directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace verbix::photo_upload {

inline constexpr std::size_t kReadSize = 8192;
inline constexpr std::size_t kMaxHeadBytes = 65536;
inline constexpr std::size_t kMaxBodyBytes = 18874368;  // 18 MiB

struct Request {
  std::string method;
  std::string target;
  std::string body;  // exactly Content-Length bytes
};

// A request that cannot be served: answered with this status and text.
struct RequestError {
  int status = 400;
  std::string message;
};

// Reads the head, then stops: the caller answers from the head alone (an
// unknown session, say) or asks for the body, so nobody can make the till
// take in 18 MiB it is going to refuse anyway.
class RequestReader {
 public:
  enum class State { kHead, kHeadRead, kBody, kDone, kFailed };

  // True while the socket should be read.
  bool reading() const { return state_ == State::kHead || state_ == State::kBody; }
  // How many bytes to ask the socket for next.
  std::size_t next_read_size() const;
  // One read's bytes. Ignored unless reading.
  State feed(std::string_view bytes);
  // After the head: go on to the body (done at once when it is already here).
  State read_body();
  // The peer closed its side before the request was complete.
  State end_of_stream();
  // A read failed (the time-out included); `message` is the system's text.
  State read_failed(std::string message);

  State state() const { return state_; }
  // Method and target from kHeadRead on; the body once done.
  const Request& request() const { return request_; }
  Request take_request() { return std::move(request_); }
  const RequestError& error() const { return error_; }

 private:
  State fail(int status, std::string message);
  State take_head(std::size_t head_end);

  State state_ = State::kHead;
  std::string received_;      // head bytes so far
  std::size_t searched_ = 0;  // prefix of received_ known not to hold the end of the head
  std::size_t content_length_ = 0;
  Request request_;
  RequestError error_;
};

}  // namespace verbix::photo_upload
