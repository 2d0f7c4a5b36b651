#include "support/announce.h"

#include "common/try.h"

namespace verbix::backend::test {

void add_announce_route(Router& router) {
  router.post(kAnnouncePath, [](Call& call) -> Outcome {
    VERBIX_TRY(std::string name, call.body.text("event"));
    VERBIX_TRY(std::string module, call.body.text("module"));
    VERBIX_TRY(auto device, call.body.optional_id("deviceId"));
    call.emit({.name = name, .module = module, .device_id = device, .payload = {{"n", 1}}});
    return Reply(json{{"ok", true}});
  });
}

}  // namespace verbix::backend::test
