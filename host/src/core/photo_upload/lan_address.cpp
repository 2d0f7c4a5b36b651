/*
 * Finds the host to put in the QR code. A configured value wins; otherwise a UDP socket is
 * connected towards the probe address and asked which local address the system chose, and that
 * address is refused unless phones could use it. Failures come back as text ready to show.
 */
#include "core/photo_upload/lan_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdlib>

#include "common/text.h"
#include "common/unique_fd.h"

namespace verbix::photo_upload {

std::expected<std::string, std::string> usable_lan_address(const sockaddr_storage& local) {
  if (local.ss_family != AF_INET) return std::unexpected(std::string(kNoLanError));
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(local);
  if ((ntohl(v4.sin_addr.s_addr) >> 24) == 127) return std::unexpected(std::string(kNoLanError));
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  return std::string(text);
}

std::expected<std::string, std::string> lan_address(std::string_view probe_address) {
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
    return std::unexpected("не удалось определить адрес кассы: " + system_text(errno));

  sockaddr_in probe{};
  probe.sin_family = AF_INET;
  probe.sin_port = htons(80);
  // inet_pton needs a terminated string, hence the copy. It does not set errno for malformed text,
  // so EINVAL is named here.
  if (::inet_pton(AF_INET, std::string(probe_address).c_str(), &probe.sin_addr) != 1)
    return std::unexpected("не удалось определить адрес локальной сети: " + system_text(EINVAL));
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&probe), sizeof probe) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
    return std::unexpected("не удалось определить адрес локальной сети: " + system_text(errno));
  return usable_lan_address(local);
}

std::expected<std::string, std::string> advertised_host(std::string_view probe_address) {
  if (const char* set = std::getenv(std::string(kHostVariable).c_str())) {
    // A blank value counts as unset and falls through to detection.
    std::string_view value = trim(set);
    if (!value.empty()) return std::string(value);
  }
  return lan_address(probe_address);
}

}  // namespace verbix::photo_upload
