// The route table: method + path pattern → plain handler function. Patterns are
// literal segments with simple `{name}` placeholders ("/api/orders/{id}/status");
// a literal segment beats a placeholder.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace verbix::backend {

struct Services;
using Handler = std::function<Response(const Request&, Services&)>;

class Router {
 public:
  void add(std::string method, std::string_view pattern, Handler handler);

  enum class Outcome { kFound, kNotFound, kMethodNotAllowed };
  struct Match {
    Outcome outcome = Outcome::kNotFound;
    const Handler* handler = nullptr;
    std::map<std::string, std::string> params;  // decoded
    std::string allow;                          // "GET, POST" for kMethodNotAllowed
  };
  // `path` is percent-encoded as it arrived; literal segments compare decoded.
  Match match(std::string_view method, std::string_view path) const;

 private:
  struct Segment {
    std::string text;
    bool is_param = false;
  };
  struct Route {
    std::string method;
    std::vector<Segment> segments;
    Handler handler;
  };
  static bool more_specific(const Route& a, const Route& b);
  std::vector<Route> routes_;
};

}  // namespace verbix::backend
