/*
 * Splits a binary command request into its JSON arguments and trailing raw bytes, and takes the
 * command name from the request path. The raw bytes are a view, so the request body must outlive
 * the frame.
 */
#include "core/assets/invoke_frame.h"

#include "common/percent.h"

namespace verbix::assets {
std::expected<InvokeFrame, std::string> parse_invoke_frame(std::span<const std::uint8_t> body) {
  if (body.size() < 4) return std::unexpected("invoke frame shorter than its length prefix");
  // Most significant byte first: 00 00 01 02 gives 258.
  std::uint64_t n = (std::uint64_t{body[0]} << 24) | (std::uint64_t{body[1]} << 16) |
                    (std::uint64_t{body[2]} << 8) | std::uint64_t{body[3]};
  // The size test above keeps this subtraction from wrapping below zero.
  if (n > body.size() - 4) return std::unexpected("invoke frame arguments run past its end");
  auto text = body.subspan(4, n);
  json args = json::parse(text.begin(), text.end(), nullptr, false);
  if (args.is_discarded()) return std::unexpected("invoke frame arguments are not valid JSON");
  if (!args.is_object()) return std::unexpected("invoke frame arguments are not a JSON object");
  return InvokeFrame{std::move(args), body.subspan(4 + n)};
}

std::optional<std::string> invoke_name(std::string_view path) {
  if (!path.starts_with(kInvokePathPrefix)) return std::nullopt;
  // A broken escape refuses the name; an encoded NUL is let through and then
  // names no command.
  auto name = percent_decode(path.substr(kInvokePathPrefix.size()), {.allow_nul = true});
  if (!name) return std::nullopt;
  // Checked after decoding, so "a%2Fb" is refused just like "a/b".
  if (name->empty() || name->find('/') != std::string::npos) return std::nullopt;
  return name;
}

}  // namespace verbix::assets
