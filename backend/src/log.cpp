/*
 * Writes each message to stderr as one line with a UTC time and a level.
 */
#include "log.h"

#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

namespace verbix::backend {
namespace {

void write(std::string_view level, std::string_view text) {
  static std::mutex mutex;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // The line is built before locking, so the mutex covers only the output and keeps lines from
  // different threads apart.
  std::string line = std::string(stamp) + " " + std::string(level) + " " + std::string(text) + "\n";
  std::lock_guard lock(mutex);
  std::cerr << line << std::flush;
}

}  // namespace

void log_warning(std::string_view text) {
  write("warning", text);
}
void log_error(std::string_view text) {
  write("error", text);
}

}  // namespace verbix::backend
