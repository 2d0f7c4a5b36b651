/*
 * Converts between time points and UTC text. Writing splits a time into a calendar day and the
 * rest of that day. Reading takes fields at fixed positions, so each must be zero-padded to its
 * width, and builds the result from the date, then the time of day, the fraction and the zone
 * offset.
 */
#include "core/clock.h"

#include <charconv>
#include <cstdio>

namespace verbix::backend {
namespace {

bool read_int(std::string_view text, std::size_t at, std::size_t width, int& out) {
  if (at + width > text.size()) return false;
  for (std::size_t i = at; i < at + width; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  std::from_chars(text.data() + at, text.data() + at + width, out);
  return true;
}

}  // namespace

Clock system_clock() {
  return [] { return std::chrono::system_clock::now(); };
}

std::string iso8601(TimePoint time) {
  using namespace std::chrono;
  auto ms = time_point_cast<milliseconds>(time);
  // Floor rather than a cast, so a time before 1970 lands on its own day and the time of day is
  // not negative.
  auto day = floor<days>(ms);
  year_month_day date{day};
  hh_mm_ss clock{ms - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::optional<TimePoint> parse_iso8601(std::string_view text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0;
  // The length is tested before text[4] is indexed; read_int checks its own bounds.
  if (!read_int(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !read_int(text, 5, 2, mo) ||
      text[7] != '-' || !read_int(text, 8, 2, d))
    return std::nullopt;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  TimePoint result = sys_days{date};
  if (text.size() == 10) return result;

  int h = 0, mi = 0, s = 0;
  // Second 60 is accepted and rolls over: 23:59:60 becomes midnight of the next day.
  if ((text[10] != 'T' && text[10] != ' ') || !read_int(text, 11, 2, h) || text.size() < 19 ||
      text[13] != ':' || !read_int(text, 14, 2, mi) || text[16] != ':' ||
      !read_int(text, 17, 2, s) || h > 23 || mi > 59 || s > 60)
    return std::nullopt;
  result += hours{h} + minutes{mi} + seconds{s};
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t start = ++at;
    long long fraction = 0;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits past the ninth are skipped, not refused; shorter fractions are padded below, so
      // ".5" becomes 500000000 ns.
      if (digits < 9) fraction = fraction * 10 + (text[at] - '0'), ++digits;
      ++at;
    }
    if (at == start) return std::nullopt;
    while (digits < 9) fraction *= 10, ++digits;
    result += duration_cast<system_clock::duration>(nanoseconds{fraction});
  }
  if (at == text.size()) return result;  // no zone: read as UTC
  if (text[at] == 'Z' && at + 1 == text.size()) return result;
  if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && text[at + 3] == ':') {
    int oh = 0, om = 0;
    if (!read_int(text, at + 1, 2, oh) || !read_int(text, at + 4, 2, om)) return std::nullopt;
    auto offset = hours{oh} + minutes{om};
    // A zone ahead of UTC is subtracted: 11:42+05:00 is 06:42 UTC.
    return text[at] == '+' ? result - offset : result + offset;
  }
  return std::nullopt;
}

}  // namespace verbix::backend
