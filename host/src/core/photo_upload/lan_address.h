// The address the QR code points phones to.
#pragma once

#include <sys/socket.h>
#include <expected>
#include <string>
#include <string_view>

namespace verbix::photo_upload {

inline constexpr std::string_view kHostVariable = "PHOTO_UPLOAD_HOST";
// Any routable public address does: a UDP connect only picks the outgoing
// interface and sends nothing.
inline constexpr std::string_view kDefaultProbeAddress = "8.8.8.8";
inline constexpr std::string_view kNoLanError =
    "касса не подключена к локальной IPv4-сети; QR-загрузка недоступна";

// `PHOTO_UPLOAD_HOST` when set and not blank (trimmed, taken as it is);
// otherwise the till's LAN address towards `probe_address`.
std::expected<std::string, std::string> advertised_host(std::string_view probe_address);

// The local IPv4 address the system would use to reach `probe_address`.
std::expected<std::string, std::string> lan_address(std::string_view probe_address);

// The dotted form of a local address fit for phones: IPv4 and not loopback.
std::expected<std::string, std::string> usable_lan_address(const sockaddr_storage& local);

}  // namespace verbix::photo_upload
