// What handlers reach besides the request and the store: the operator's
// settings of this server, and hooks one endpoint family offers another.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/api_error.h"

namespace verbix::backend {

class Call;

struct Services {
  // Folder the operator drops update manifests and installers into; empty: none.
  std::filesystem::path updates_dir;
  // Where tills reach this server from outside ("https://pos.example.uz"), for
  // the absolute addresses it hands out; defaults to the address it listens on.
  std::string public_url;
  // Closes a register's open cash shift for a remote "close_shift" command, in
  // the transaction that issues the command (its refusal refuses the command).
  // Set by the shifts family; while unset such commands are refused.
  std::function<std::expected<void, ApiError>(Call&, std::int64_t register_id)>
      close_register_shift;
};

}  // namespace verbix::backend
