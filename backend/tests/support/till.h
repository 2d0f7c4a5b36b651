// A till as the sign-in tests drive it over real sockets: one device key, the
// bearer token it was given, and JSON requests with that token.
#pragma once

#include <map>
#include <string>

#include "common/json.h"
#include "support/http_client.h"

namespace verbix::backend::test {

class Till {
 public:
  Till(std::uint16_t port, std::string device_key)
      : port_(port), device_key_(std::move(device_key)) {}

  // POST /api/pos/auth/login; keeps the token of a successful answer.
  HttpReply login(const std::string& org_code, const std::string& login,
                  const std::string& password);
  HttpReply get(const std::string& target) const;
  HttpReply post(const std::string& target, const json& body = json::object(),
                 std::map<std::string, std::string> headers = {}) const;

  // Signs in, claims the register and types the PIN, failing the test on any refusal.
  void open(const std::string& org_code, const std::string& login, const std::string& password,
            std::int64_t register_id, const std::string& pin);

  const std::string& token() const { return token_; }
  void set_token(std::string token) { token_ = std::move(token); }

 private:
  std::map<std::string, std::string> auth() const;

  std::uint16_t port_;
  std::string device_key_;
  std::string token_;
};

}  // namespace verbix::backend::test
