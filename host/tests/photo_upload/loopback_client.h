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
  // `from` picks the source address: any 127.x.y.z stands for another machine.
  explicit LoopbackClient(std::uint16_t port, const char* from = "127.0.0.1");
  void send(std::string_view bytes);
  void finish_sending();  // half-close: the server sees end of stream
  // Reads until the server closes (bounded by `timeout`).
  std::string read_to_end(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True when the server has sent something or closed, waiting up to `wait`.
  bool has_answer(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  UniqueFd fd_;
};

RawResponse parse_response(const std::string& raw);
// One request on a fresh connection, half-closed after sending.
RawResponse exchange(std::uint16_t port, std::string_view request, const char* from = "127.0.0.1");

}  // namespace verbix::photo_upload::test
