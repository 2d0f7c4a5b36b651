// The page's binary command path: POST app://localhost/__verbix/invoke/<name>
// with a body of a 4-byte big-endian length N, N bytes of UTF-8 JSON
// arguments (an object), then raw bytes handed to the command as its attachment.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/args.h"

namespace verbix::assets {

inline constexpr std::string_view kInvokePathPrefix = "/__verbix/invoke/";

struct InvokeFrame {
  json args;
  std::span<const std::uint8_t> bytes;  // points into the body
};

std::expected<InvokeFrame, std::string> parse_invoke_frame(std::span<const std::uint8_t> body);

// The command name of an invoke path (percent-decoded), or nullopt when the
// path is not one.
std::optional<std::string> invoke_name(std::string_view path);

}  // namespace verbix::assets
