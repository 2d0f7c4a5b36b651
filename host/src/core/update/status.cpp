/*
 * Builds the message texts that carry a detail, and turns the status record into the JSON that the
 * manager emits to the pages. The functions keep no state, so they can be called from any thread.
 */
#include "core/update/status.h"

#include <chrono>

namespace verbix::update {

namespace message {

std::string data_not_saved(std::string_view detail) {
  return "Обновление отменено: локальные данные не удалось безопасно сохранить (" +
         std::string(detail) + ")";
}

// This text ends up nested: the storage error wraps it, and data_not_saved then wraps that for the
// cashier.
std::string invalid_json(std::string_view file, std::string_view parser_message) {
  return std::string(file) + ": invalid JSON before update (" + std::string(parser_message) + ")";
}

std::string bad_address(std::string_view detail) {
  return "Некорректный адрес сервера обновлений: " + std::string(detail);
}

std::string download_status(long status) {
  return "Download request failed with status: " + std::to_string(status);
}

std::string manifest_not_received(std::string_view detail) {
  return "Манифест обновления не получен: " + std::string(detail);
}

std::string not_downloaded(std::string_view detail) {
  return "Обновление не загружено: " + std::string(detail);
}

std::string refused(std::string_view detail) {
  return "Обновление отклонено: " + std::string(detail);
}

}  // namespace message

json to_json(const AppUpdateStatus& s) {
  json out = json::object();
  out["state"] = s.state;
  out["currentVersion"] = s.current_version;
  if (s.update_version) out["updateVersion"] = *s.update_version;
  // Tests whether a value is present, not whether it is nonzero, so a download at 0 percent is
  // still sent.
  if (s.download_percent) out["downloadPercent"] = *s.download_percent;
  if (s.checked_at) out["checkedAt"] = *s.checked_at;
  if (s.message) out["message"] = *s.message;
  return out;
}

std::string unix_seconds_now() {
  // The cast drops the fraction, so 12.9 seconds gives "12".
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return std::to_string(secs < 0 ? 0 : secs);
}

}  // namespace verbix::update
