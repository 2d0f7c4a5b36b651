// The real services of a running till (API client, print devices, update
// manager, photo uploads, display snapshot), built once by each wiring, the
// window and the headless one, before the first command runs.
#pragma once

#include "core/managed_state.h"

namespace verbix {

void install_services(ManagedState& state);

}  // namespace verbix
