/*
 * Parses one HTTP request as a state machine fed with pieces of any size. feed() collects bytes
 * until the blank line, take_head() checks the head and stops in kHeadRead, and read_body() must
 * be called before feed() accepts more. Body bytes that came along with the head are kept. Any
 * failure ends in kFailed with a status and message, and later input is ignored.
 */
#include "core/photo_upload/request_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "common/text.h"

namespace verbix::photo_upload {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Folds ASCII letters only, so the result does not depend on the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view s) {
  // The lead byte gives the length and the top bits, and each following byte adds six more. E2 82
  // AC starts with 2, becomes 0x82, then 0x20AC.
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte itself is still counted in the remainder, so a sequence cut off at the end
    // fails before s[i + k] could run past it.
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Two-byte forms need no check, since the lead range starts at C2. ED A0 80 decodes to 0xD800,
    // a surrogate, and is refused here.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string_view> split_lines(std::string_view head) {
  std::vector<std::string_view> lines;
  if (head.empty()) return lines;
  for (std::size_t from = 0;;) {
    std::size_t at = head.find("\r\n", from);
    if (at == std::string_view::npos) {
      lines.push_back(head.substr(from));
      return lines;
    }
    lines.push_back(head.substr(from, at - from));
    from = at + 2;
  }
}

}  // namespace

std::size_t RequestReader::next_read_size() const {
  // Never zero in kBody, because that state is entered and kept only while bytes are missing. A
  // zero-length recv would return 0 and look like the peer closing.
  if (state_ == State::kBody) return std::min(kReadSize, content_length_ - request_.body.size());
  return kReadSize;
}

RequestReader::State RequestReader::fail(int status, std::string message) {
  state_ = State::kFailed;
  error_ = {status, std::move(message)};
  received_.clear();
  request_.body.clear();
  return state_;
}

RequestReader::State RequestReader::feed(std::string_view bytes) {
  if (state_ == State::kBody) {
    std::size_t missing = content_length_ - request_.body.size();
    request_.body.append(bytes.substr(0, missing));  // bytes past the length are ignored
    if (request_.body.size() == content_length_) state_ = State::kDone;
    return state_;
  }
  if (state_ != State::kHead) return state_;
  received_.append(bytes);
  // The end marker may straddle two reads: look again from just before the new bytes.
  std::size_t at = received_.find(kHeadEnd, searched_);
  if (at != std::string::npos) return take_head(at);
  // The marker is four bytes, so the last three may be its beginning: with 100 bytes received, the
  // next search starts at 97.
  searched_ = received_.size() < kHeadEnd.size() ? 0 : received_.size() - (kHeadEnd.size() - 1);
  // Tested only while the end of the head has not been found.
  if (received_.size() > kMaxHeadBytes) return fail(400, "HTTP-заголовки слишком велики");
  return state_;
}

RequestReader::State RequestReader::take_head(std::size_t head_end) {
  // head, lines and words are views into received_, so what is needed must be copied out before
  // received_ is cleared.
  std::string_view head = std::string_view(received_).substr(0, head_end);
  if (!is_utf8(head)) return fail(400, "некорректные HTTP-заголовки");
  auto lines = split_lines(head);
  if (lines.empty()) return fail(400, "нет строки запроса");

  std::string_view line = lines[0];
  std::vector<std::string_view> words;
  // Stops after two words; the HTTP version is not looked at.
  for (std::size_t i = 0; i < line.size() && words.size() < 2;) {
    while (i < line.size() && is_ascii_blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_ascii_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.size() < 2) return fail(400, "некорректная строка HTTP-запроса");

  // Stays 0 without a Content-Length header, which means an empty body.
  std::size_t length = 0;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    std::size_t colon = lines[n].find(':');
    if (colon == std::string_view::npos) continue;
    if (!equals_ignoring_case(trim(lines[n].substr(0, colon)), "content-length")) continue;
    std::string_view value = trim(lines[n].substr(colon + 1));
    // The whole value must be digits that fit size_t: "12x", "-1", "+5" and an overflowing number
    // are all refused.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
      return fail(400, "некорректный Content-Length");
    break;  // the first Content-Length counts
  }
  // Refused before a single byte of the body is waited for.
  if (length > kMaxBodyBytes) return fail(413, "изображения превышают лимит 18 МБ");

  request_.method = std::string(words[0]);
  request_.target = std::string(words[1]);
  content_length_ = length;
  std::string_view rest = std::string_view(received_).substr(head_end + kHeadEnd.size());
  // Cut to the declared length, which keeps the body from ever exceeding content_length_; the
  // subtractions in feed() and next_read_size() rely on that.
  request_.body.assign(rest.substr(0, length));
  received_.clear();
  received_.shrink_to_fit();
  state_ = State::kHeadRead;
  return state_;
}

RequestReader::State RequestReader::read_body() {
  // Without a body, or with all of it already here, this goes straight to kDone and no further
  // read is needed.
  if (state_ == State::kHeadRead)
    state_ = request_.body.size() == content_length_ ? State::kDone : State::kBody;
  return state_;
}

RequestReader::State RequestReader::end_of_stream() {
  if (state_ == State::kHead) return fail(400, "неполный HTTP-запрос");
  if (state_ == State::kBody) return fail(400, "тело HTTP-запроса оборвано");
  return state_;
}

RequestReader::State RequestReader::read_failed(std::string message) {
  if (reading()) return fail(400, std::move(message));
  return state_;
}

}  // namespace verbix::photo_upload
