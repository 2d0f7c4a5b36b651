// Tills of one organisation for the printing tests: a browser till that asks
// for prints, desktop tills whose agents print, and requests signed as any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/session.h"
#include "support/test_server.h"

namespace verbix::backend::test {

// Another session in `like`'s organisation, branch and register: on a new
// device named `device_name`, or on `same_device` (a second agent of one till).
Session add_till(store::Db& db, const Session& like, const std::string& token,
                 const std::string& device_name, std::optional<std::int64_t> same_device = {});

// One shop: a browser till asking for prints, two desktop tills with print
// agents ("desk" and "desk-b"), a second agent signed in on desk's device
// ("desk-again"), and a desktop till of another organisation ("stranger").
struct Shop {
  Session browser;
  Session desk;
  Session desk_again;
  Session desk_b;
  Session stranger;
};
// Adds the shop's rows; the printing routes plus `more` are served.
TestServer::Setup printing_server(Shop& shop, std::function<void(Router&)> more = {});

// A request signed with `token`; GET carries no body.
HttpReply as_till(TestServer& server, const std::string& token, const std::string& method,
                  const std::string& target, const json& body = json::object());

// The agent heartbeat a desktop till sends, with its paper width.
json heartbeat_body(int paper_width_mm = 80);

// A pre-check request for `target` under `key`.
json precheck_body(const std::string& key, std::int64_t target);

}  // namespace verbix::backend::test
