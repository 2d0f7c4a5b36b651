// One request in, one response out: CORS, the API route table, static files,
// and the single place where handler failures become a 500.
#pragma once

#include <filesystem>

#include "http/message.h"
#include "http/router.h"

namespace verbix::backend {

struct Site {
  const Router* router = nullptr;
  Services* services = nullptr;
  std::filesystem::path ui_dir;  // empty: no UI is served
};

// Paths served by the route table rather than the UI folder: the API and the
// realtime channel's endpoint (never answered with the UI's index.html).
bool is_routed_path(std::string_view path);

Response dispatch(const Site& site, Request& request);

}  // namespace verbix::backend
