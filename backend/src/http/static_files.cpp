/*
 * Turns a URL path into a file under the root and then into a response. The path is decoded, its
 * dot segments are resolved as text, and the result is resolved again on disk, so links are judged
 * by where they really lead. Paths that name no file may fall back to index.html, which passes the
 * same checks. The response carries only the file's path; the session opens and sends it.
 */
#include "http/static_files.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

#include "http/responses.h"
#include "http/url.h"

namespace verbix::backend {
namespace fs = std::filesystem;
namespace {

// Compares whole path components, not characters: "/srv/ui" contains "/srv/ui/a.js" but not
// "/srv/ui2/a.js". Both paths must be canonical, or a leftover ".." or link would make the
// comparison meaningless.
bool is_within(const fs::path& root, const fs::path& candidate) {
  auto [root_end, candidate_it] =
      std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return root_end == root.end();
}

// The error_code overload turns a failed check into false instead of an exception.
bool is_regular(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

// The real location of `candidate` when it is a regular file inside `root`.
StaticLookup file_inside(const fs::path& real_root, const fs::path& candidate) {
  std::error_code ec;
  // canonical() follows links and fails when the path does not exist, so a missing file ends here,
  // before the containment test.
  fs::path real = fs::canonical(candidate, ec);
  if (ec) return {StaticLookup::Kind::kNotFound};
  if (!is_within(real_root, real)) return {StaticLookup::Kind::kRefused};
  if (!is_regular(real)) return {StaticLookup::Kind::kNotFound};
  return {StaticLookup::Kind::kFile, real};
}

}  // namespace

StaticLookup resolve_static(const fs::path& root, std::string_view url_path) {
  std::error_code ec;
  fs::path real_root = fs::canonical(root, ec);
  if (ec) return {StaticLookup::Kind::kNotFound};

  // Decode first so that encoded separators and dots are normalised like plain ones.
  auto decoded = percent_decode(url_path);
  if (!decoded || decoded->empty() || decoded->front() != '/')
    return {StaticLookup::Kind::kRefused};

  std::vector<std::string> segments;
  std::string_view rest(*decoded);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Doubled and trailing slashes vanish here: "/a//b/" gives "a" and "b".
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "/a/../b" resolves to "b", but "/../b" has nothing left to pop and is refused rather than
      // clamped to the root.
      if (segments.empty()) return {StaticLookup::Kind::kRefused};
      segments.pop_back();
      continue;
    }
    segments.emplace_back(part);
  }

  fs::path candidate = real_root;
  for (const std::string& segment : segments) candidate /= segment;

  if (!segments.empty()) {
    StaticLookup found = file_inside(real_root, candidate);
    // A refusal is final as well: a link leading outside must not turn into index.html.
    if (found.kind != StaticLookup::Kind::kNotFound) return found;
    // A missing asset stays missing: answering it with HTML hides the fault.
    if (segments.back().find('.') != std::string::npos && !fs::is_directory(candidate, ec)) {
      return {StaticLookup::Kind::kNotFound};
    }
  }
  StaticLookup index = file_inside(real_root, real_root / "index.html");
  // "/" asks for index.html itself, so it is no fallback. The flag is set even if index.html is
  // missing, so check kind first.
  index.fallback = !segments.empty();
  return index;
}

std::string_view content_type_for(const fs::path& file) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
  };
  // Only the last suffix counts, and case does not: "Logo.PNG" gives ".png", "app.js.map" gives
  // ".map".
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

Response serve_static(const fs::path& root, const Request& request) {
  if (request.method != "GET" && request.method != "HEAD") return method_not_allowed("GET, HEAD");
  StaticLookup lookup = resolve_static(root, request.path);
  // Refused and missing paths get the same answer.
  if (lookup.kind != StaticLookup::Kind::kFile) return not_found();
  Response response;
  response.set_header("Content-Type", std::string(content_type_for(lookup.file)));
  // index.html names the hashed bundles of the current build, so it must be re-checked.
  if (lookup.file.filename() == "index.html") response.set_header("Cache-Control", "no-cache");
  response.file = lookup.file;
  return response;
}

}  // namespace verbix::backend
