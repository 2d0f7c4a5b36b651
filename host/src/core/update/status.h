// The update status the page sees, and the texts the cashier reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "common/json.h"

namespace verbix::update {

inline constexpr std::string_view kStatusEvent = "app-update:status";

namespace state {
inline constexpr std::string_view kIdle = "idle";
inline constexpr std::string_view kChecking = "checking";
inline constexpr std::string_view kAvailable = "available";
inline constexpr std::string_view kDownloading = "downloading";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kInstalling = "installing";
inline constexpr std::string_view kError = "error";
}  // namespace state

namespace message {
inline constexpr std::string_view kBusy = "Проверка или установка обновления уже выполняется";
inline constexpr std::string_view kChecking = "Проверяем назначенное организации обновление";
inline constexpr std::string_view kNone = "Для этой организации обновлений нет";
inline constexpr std::string_view kFound = "Назначенное обновление найдено и проверено сервером";
inline constexpr std::string_view kDownloading = "Загружаем подписанное обновление";
inline constexpr std::string_view kVerified = "Подпись проверена, обновление готово к установке";
inline constexpr std::string_view kInstalling = "Закрываем кассу и устанавливаем обновление";
inline constexpr std::string_view kInstalled = "Обновление установлено. Касса перезапускается";
inline constexpr std::string_view kNoSession = "Войдите в кассу перед проверкой обновления";

// "Обновление отменено: локальные данные не удалось безопасно сохранить (detail)".
std::string data_not_saved(std::string_view detail);
// "<file>: invalid JSON before update (<parser message>)".
std::string invalid_json(std::string_view file, std::string_view parser_message);
// "Некорректный адрес сервера обновлений: <detail>".
std::string bad_address(std::string_view detail);
// "Download request failed with status: <status>".
std::string download_status(long status);
// "Манифест обновления не получен: <detail>".
std::string manifest_not_received(std::string_view detail);
// "Обновление не загружено: <detail>".
std::string not_downloaded(std::string_view detail);
// "Обновление отклонено: <detail>", for an offer or a file that must not be installed.
std::string refused(std::string_view detail);
}  // namespace message

struct AppUpdateStatus {
  std::string state{state::kIdle};
  std::string current_version;
  std::optional<std::string> update_version;
  std::optional<int> download_percent;
  std::optional<std::string> checked_at;  // whole seconds since 1970, as text
  std::optional<std::string> message;

  bool operator==(const AppUpdateStatus&) const = default;
};

// Keys in the record's order; absent optional keys are left out.
json to_json(const AppUpdateStatus& status);

// Now as whole seconds since 1970-01-01 UTC, "0" for an earlier clock.
std::string unix_seconds_now();

}  // namespace verbix::update
