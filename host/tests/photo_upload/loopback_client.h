// A raw TCP client to 127.0.0.1 for the photo server tests: what it sends and
// when it stops sending are up to the test.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/unique_fd.h"

namespace verbix::photo_upload::test {

struct RawResponse {
  int status = 0;
  std::string head;  // status line and headers, without the blank line
  std::string body;
};

class LoopbackClient {
 public:
  explicit LoopbackClient(std::uint16_t port);
  void send(std::string_view bytes);
  void finish_sending();  // half-close: the server sees end of stream
  // Reads until the server closes (bounded by `timeout`).
  std::string read_to_end(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server has sent something or closed.
  bool has_answer();

 private:
  UniqueFd fd_;
};

RawResponse parse_response(const std::string& raw);
// One request on a fresh connection, half-closed after sending.
RawResponse exchange(std::uint16_t port, std::string_view request);

}  // namespace verbix::photo_upload::test
