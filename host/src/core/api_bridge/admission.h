// Which requests the page may send through the host: only the backend (the
// production host over https, this machine, the shop's private network) under
// /api, and only the methods the API uses. Decided before any network traffic.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/api_bridge/url.h"
#include "core/app_config.h"

namespace verbix::api_bridge {

inline constexpr std::string_view kUrlRequired = "API URL is required";
inline constexpr std::string_view kUrlNotAllowed = "API URL is not allowed";
inline constexpr std::string_view kMethodNotAllowed = "API method is not allowed";

// The parsed URL to send, or one of the messages above.
std::expected<Url, std::string> admit_url(
    std::string_view text, std::string_view production_host = config::kProductionApiHost);

// Whether the destination may be reached at all (scheme, port, path and host).
bool destination_allowed(const Url& url,
                         std::string_view production_host = config::kProductionApiHost);

// The upper-cased method ("GET" when absent), or kMethodNotAllowed.
std::expected<std::string, std::string> admit_method(const std::optional<std::string>& method);

}  // namespace verbix::api_bridge
