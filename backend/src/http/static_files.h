// The built UI for browser mode: files under one folder, with index.html for
// client-side routes. Nothing outside the folder is ever served.
#pragma once

#include <filesystem>
#include <string_view>

#include "http/message.h"

namespace verbix::backend {

struct StaticLookup {
  enum class Kind { kFile, kNotFound, kRefused };
  Kind kind = Kind::kNotFound;
  std::filesystem::path file;  // set for kFile
  bool fallback = false;       // true when index.html stands in for a client route
};

// Resolves a percent-encoded URL path against `root`. Dot segments are
// normalised; a path that climbs out of the root, or a link that points out of
// it, is refused. Unknown paths whose last segment has no extension get
// index.html (the UI's own routes); unknown file-like paths are not found.
StaticLookup resolve_static(const std::filesystem::path& root, std::string_view url_path);

std::string_view content_type_for(const std::filesystem::path& file);

// GET or HEAD of a non-API path.
Response serve_static(const std::filesystem::path& root, const Request& request);

}  // namespace verbix::backend
