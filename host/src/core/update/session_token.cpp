/*
 * Reads the stored session through the user's sealer and extracts a bearer token fit for an HTTP
 * header. Storage failures keep their own text, while a session without a usable token becomes the
 * sign-in message.
 */
#include "core/update/session_token.h"

#include <algorithm>

#include "common/text.h"
#include "core/storage/document_store.h"
#include "core/storage/session_store.h"
#include "core/update/status.h"

namespace verbix::update {
std::expected<std::string, std::string> session_token(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& config_dir) {
  auto file = storage::data_file(data_dir, storage::kSessionFile);
  if (!file) return std::unexpected(file.error());
  auto session = storage::read_session(*file, *storage::user_sealer(config_dir));
  if (!session) return std::unexpected(session.error());
  const std::string no_session(message::kNoSession);
  // The session may be some other JSON value, so its type is checked before the lookup.
  if (!session->is_object()) return std::unexpected(no_session);
  auto it = session->find("token");
  if (it == session->end() || !it->is_string()) return std::unexpected(no_session);
  std::string_view token = trim(it->get_ref<const std::string&>());
  // A control character inside would split the Authorization header in two.
  bool printable =
      std::ranges::none_of(token, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  // A token of spaces alone is empty after trimming. One with a line break in the middle is
  // refused, not repaired, while bytes from 0x80 up pass.
  if (token.empty() || !printable) return std::unexpected(no_session);
  return std::string(token);
}

}  // namespace verbix::update
