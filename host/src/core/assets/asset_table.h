// The compiled-in page assets and how a request path finds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace verbix::assets {

// One file of a packed folder, Brotli-compressed. Tables are sorted by path.
struct AssetEntry {
  std::string_view path;  // relative, '/'-separated, no leading slash
  const std::uint8_t* data;
  std::size_t compressed_size;
  std::size_t size;  // after decompression
};

using AssetTable = std::span<const AssetEntry>;

// The asset for a request path (as the scheme gives it, leading '/' allowed):
// the path unchanged (empty means index.html), then with ".html", then with
// "/index.html", else index.html itself. Null only when the table has no
// index.html either.
const AssetEntry* find_asset(AssetTable table, std::string_view request_path);

// The MIME type for a file name, by extension.
std::string_view content_type_for(std::string_view path);

// The original bytes of an entry.
std::expected<std::string, std::string> decompress(const AssetEntry& entry);

}  // namespace verbix::assets
