/*
 * Turns the command line into an Options value, starting from the struct's defaults and stopping
 * at the first argument it cannot accept. parse_options walks the arguments as flag and value
 * pairs; parse_listen writes the host and port into the same Options. The caller gets either the
 * filled value or one error text. A flag given twice keeps its later value.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace verbix::backend {

const char* const kUsage =
    "usage: verbix-backend [--listen ADDR:PORT] [--db FILE|postgresql://...] [--ui DIR] [--seed "
    "demo] "
    "[--updates DIR] [--public-url URL]\n"
    "       verbix-backend copy-store FROM TO   (FROM, TO: FILE or postgresql://...)\n";

namespace {

// "127.0.0.1:5182", "[::1]:0"
std::expected<void, std::string> parse_listen(std::string_view text, Options& options) {
  // The last colon splits, so colons inside an IPv6 address stay in the host: "[::1]:0" splits at
  // index 5 into "[::1]" and "0".
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::unexpected("--listen wants ADDR:PORT, got \"" + std::string(text) + "\"");
  }
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first non-digit, so "80x" yields 80 and is caught by the end
  // comparison. The range test must precede the cast below, which would turn 65536 into 0.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    return std::unexpected("--listen has a bad port: \"" + std::string(port) + "\"");
  }
  options.listen_host = std::string(host);
  options.listen_port = static_cast<std::uint16_t>(value);
  return {};
}

}  // namespace

std::expected<Options, std::string> parse_options(int argc, const char* const* argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    // Tested before the flag's name, so a lone last argument gets this message even when the
    // option is unknown.
    if (i + 1 >= argc) return std::unexpected(std::string(flag) + " needs a value");
    std::string_view value = argv[++i];
    if (flag == "--listen") {
      if (auto parsed = parse_listen(value, options); !parsed)
        return std::unexpected(parsed.error());
    } else if (flag == "--db") {
      options.db = value;
    } else if (flag == "--ui") {
      options.ui_dir = value;
    } else if (flag == "--updates") {
      options.updates_dir = value;
    } else if (flag == "--public-url") {
      if (!(value.starts_with("http://") || value.starts_with("https://"))) {
        return std::unexpected("--public-url wants an http:// or https:// address");
      }
      while (value.ends_with('/')) value.remove_suffix(1);
      options.public_url = std::string(value);
    } else if (flag == "--seed") {
      if (value != "demo") return std::unexpected("--seed knows only \"demo\"");
      options.seed_demo = true;
    } else {
      return std::unexpected("unknown option " + std::string(flag));
    }
  }
  // The default is not empty, so this catches an explicit empty value for --db.
  if (options.db.empty()) {
    return std::unexpected(std::string("--db needs a file or a postgresql:// address"));
  }
  return options;
}

}  // namespace verbix::backend
