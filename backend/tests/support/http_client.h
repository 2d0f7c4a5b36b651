// A small blocking HTTP client for the backend's tests: one request per
// connection, every wait bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "common/json.h"

namespace verbix::backend::test {

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  const std::string& header(const std::string& name) const;
  json json_body() const { return json::parse(body); }
};

HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       std::map<std::string, std::string> headers = {},
                       const std::string& body = {},
                       std::chrono::seconds timeout = std::chrono::seconds(10));

// Writes raw bytes and reads until the server closes the connection.
std::string exchange_raw(std::uint16_t port, const std::string& bytes,
                         std::chrono::seconds timeout = std::chrono::seconds(10));

}  // namespace verbix::backend::test
