// The plain request and response records that handlers see. They carry no
// socket or Beast types, so handlers and the router are testable on their own.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace verbix::backend {

struct Request {
  std::string method;                          // upper case, as sent: "GET", "POST", ...
  std::string path;                            // without the query, percent-encoded as sent
  json query = json::object();                 // decoded names to decoded texts
  std::map<std::string, std::string> headers;  // names lower-cased
  std::map<std::string, std::string> params;   // `{name}` segments of the matched route, decoded
  std::string body;
  std::string request_id;      // for logs and the X-Request-Id answer header
  std::string remote_address;  // the peer's IP address, as the socket sees it
  // What the route's precheck found before the write (Rules::precheck); null without one.
  json prechecked;

  // Value of a header (name in lower case), or an empty string.
  const std::string& header(const std::string& name) const;
  const std::string* query_value(const std::string& name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is this file, streamed from disk instead of `body`.
  std::optional<std::filesystem::path> file;

  void set_header(std::string name, std::string value);
  const std::string* find_header(std::string_view name) const;
};

}  // namespace verbix::backend
