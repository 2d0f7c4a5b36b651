// What handlers reach besides the request and the store: the operator's
// settings of this server.
#pragma once

#include <filesystem>
#include <string>

namespace verbix::backend {

struct Services {
  // Folder the operator drops update manifests and installers into; empty: none.
  std::filesystem::path updates_dir;
  // Where tills reach this server from outside ("https://pos.example.uz"), for
  // the absolute addresses it hands out; defaults to the address it listens on.
  std::string public_url;
};

}  // namespace verbix::backend
