// What handlers reach besides the request: the store and the operator's settings.
#pragma once

#include <filesystem>
#include <string>

#include "store/database.h"

namespace verbix::backend {

struct Services {
  store::Database& db;
  // Folder the operator drops update manifests and installers into; empty: none.
  std::filesystem::path updates_dir;
  // host:port this server was started on, for absolute URLs when a request's
  // Host header is missing or unusable.
  std::string listen_authority;
};

}  // namespace verbix::backend
