// A write route of the tests' own that announces whatever change its body
// names: {"event", "module", optional "deviceId"} (payload {"n": 1}).
#pragma once

#include "platform/router.h"

namespace verbix::backend::test {

inline constexpr const char* kAnnouncePath = "/api/test/announce";
void add_announce_route(Router& router);

}  // namespace verbix::backend::test
