// The application configuration compiled into the program.
#pragma once

#include <string_view>

#include "build_config.h"

namespace verbix::config {

inline constexpr std::string_view kProductName = "Verbix POS Production";
inline constexpr std::string_view kVersion = "1.1.57";
inline constexpr std::string_view kIdentifier = "app.verbix.pos";
inline constexpr std::string_view kFrontendEntry = "index.html";
inline constexpr std::string_view kWindowTitle = "Verbix POS";
inline constexpr std::string_view kMainWindowLabel = "main";
// The policy below repeats this origin as a literal in connect-src, so the two have to change
// together.
inline constexpr std::string_view kAppOrigin = "app://localhost";

// Sent with every page and asset the host serves.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; "
    "img-src 'self' data: blob: https:; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; "
    "script-src 'self'; "
    "connect-src 'self' http://127.0.0.1:* http://localhost:* https: ws: wss: ipc: "
    "app://localhost";

// This and the next two values are aliases of constants in the build namespace: change them there,
// and keep them constant expressions, since a constexpr view cannot be initialised from a run-time
// value.
inline constexpr std::string_view kProductionApiHost = build::kProductionApiHost;
inline constexpr std::string_view kUpdateManifestUrl = build::kUpdateManifestUrl;
inline constexpr std::string_view kUpdatePublicKey = build::kUpdatePublicKey;
inline constexpr std::string_view kUpdateInstallMode = "passive";

}  // namespace verbix::config
