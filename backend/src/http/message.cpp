/*
 * Looks up headers and query values in the plain records. Request headers are matched exactly, so
 * callers pass lower case, while response headers are compared without regard to case.
 */
#include "http/message.h"

#include <strings.h>

namespace verbix::backend {

const std::string& Request::header(const std::string& name) const {
  // Static, so the returned reference stays valid after the call.
  static const std::string empty;
  auto it = headers.find(name);
  return it == headers.end() ? empty : it->second;
}

const std::string* Request::query_value(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() || !it->is_string() ? nullptr : it->get_ptr<const std::string*>();
}

void Response::set_header(std::string name, std::string value) {
  for (auto& [key, current] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      current = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

const std::string* Response::find_header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // A string_view need not end in a null, so the lengths are compared first and the comparison
    // is bounded.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return &value;
    }
  }
  return nullptr;
}

}  // namespace verbix::backend
