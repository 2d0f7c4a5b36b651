/*
 * Sends a till's sign-in and later requests to the backend's HTTP API. A successful login stores
 * the token, auth() turns it into a bearer header, and get and post carry it from then on. open
 * runs login, register claim and PIN in that order, stopping at the first refusal.
 */
#include "support/till.h"

#include <gtest/gtest.h>

namespace verbix::backend::test {

HttpReply Till::login(const std::string& org_code, const std::string& login,
                      const std::string& password) {
  json body = {{"orgCode", org_code},      {"login", login},
               {"password", password},     {"trustedDevice", true},
               {"deviceKey", device_key_}, {"deviceName", "VERBIX POS · Браузер"},
               {"platform", "browser"},    {"deviceType", "desktop"},
               {"osName", "Linux"},        {"appVersion", "pwa-2026.08.19.1"}};
  HttpReply reply = http_request(port_, "POST", "/api/pos/auth/login",
                                 {{"Content-Type", "application/json"}}, body.dump());
  // A refused login leaves an earlier token in place, so later requests still carry it.
  if (reply.status == 200) token_ = reply.json_body()["token"].get<std::string>();
  return reply;
}

std::map<std::string, std::string> Till::auth() const {
  std::map<std::string, std::string> headers = {{"Content-Type", "application/json"}};
  if (!token_.empty()) headers["Authorization"] = "Bearer " + token_;
  return headers;
}

HttpReply Till::get(const std::string& target) const {
  return http_request(port_, "GET", target, auth());
}

HttpReply Till::post(const std::string& target, const json& body,
                     std::map<std::string, std::string> headers) const {
  auto all = auth();
  // insert keeps existing keys: a caller can add headers but not replace Content-Type or a set
  // Authorization.
  all.insert(headers.begin(), headers.end());
  return http_request(port_, "POST", target, all, body.dump());
}

// ASSERT_EQ returns from this function only, so the calling test runs on after a failure unless it
// checks for one.
void Till::open(const std::string& org_code, const std::string& login, const std::string& password,
                std::int64_t register_id, const std::string& pin) {
  HttpReply signed_in = this->login(org_code, login, password);
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;
  HttpReply claimed = post("/api/pos/registers/" + std::to_string(register_id) + "/claim");
  ASSERT_EQ(claimed.status, 200) << claimed.body;
  HttpReply pinned = post("/api/pos/auth/pin", {{"pin", pin}});
  ASSERT_EQ(pinned.status, 200) << pinned.body;
}

}  // namespace verbix::backend::test
