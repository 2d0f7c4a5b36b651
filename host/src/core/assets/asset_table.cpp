/*
 * Serves page files from a sorted table of Brotli-compressed entries. A request path is trimmed of
 * slashes and tried in several spellings by binary search, with index.html as the last resort. The
 * entry found still holds compressed bytes, which decompress expands and checks against the
 * recorded size, while the content type comes from the file name alone.
 */
#include "core/assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace verbix::assets {
namespace {

// The binary search relies on the table being sorted by path in plain string order; an entry out
// of place may not be found. lower_bound gives the first path not less than the one asked for,
// hence the equality test.
const AssetEntry* exact(AssetTable table, std::string_view path) {
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

}  // namespace

const AssetEntry* find_asset(AssetTable table, std::string_view request_path) {
  std::string path(request_path);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return exact(table, "index.html");
  // For "/orders/" this tries "orders", "orders.html" and "orders/index.html", in that order.
  for (std::string candidate : {path, path + ".html", path + "/index.html"})
    if (const AssetEntry* e = exact(table, candidate)) return e;
  return exact(table, "index.html");
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {".html", "text/html"},       {".htm", "text/html"},
      {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"},
      {".map", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"},     {".woff", "font/woff"},
      {".woff2", "font/woff2"},     {".ttf", "font/ttf"},
      {".otf", "font/otf"},         {".wasm", "application/wasm"},
      {".mp4", "video/mp4"},        {".webm", "video/webm"},
      {".mp3", "audio/mpeg"},       {".txt", "text/plain"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // The last dot decides, and case is ignored: "app.min.JS" looks up ".js".
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes)
    if (suffix == ext) return type;
  return "application/octet-stream";
}

std::expected<std::string, std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.size, '\0');
  // Passed in as the buffer's capacity and set by the decoder to the bytes written, so output that
  // is too long or too short is refused.
  std::size_t out_size = out.size();
  auto rc = BrotliDecoderDecompress(entry.compressed_size, entry.data, &out_size,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != entry.size)
    return std::unexpected("asset " + std::string(entry.path) + " is damaged");
  return out;
}

}  // namespace verbix::assets
