/*
 * Decides whether a text is exactly one JSON value by moving a single cursor over its bytes,
 * building no tree. The run loop alternates between reading a value and handling what follows it,
 * with a stack of open containers in place of recursion; strings, numbers and literals go to
 * helpers that advance the same cursor. A failing helper may leave the cursor mid-token, but the
 * first failure ends the run. Excess depth also sets a flag, which lets the caller tell it from
 * bad syntax.
 */
#include "core/storage/json_check.h"

#include <array>
#include <cstdint>
#include <vector>

namespace verbix::storage {
namespace {

// Bytes a string scan can pass over without a closer look.
constexpr std::array<bool, 256> kPlain = [] {
  // True for 0x20 to 0x7F except the quote and the backslash; control bytes and everything from
  // 0x80 up stay false, so the scan stops on them.
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = true;
  t['"'] = t['\\'] = false;
  return t;
}();

class Checker {
 public:
  // Only pointers into the text are kept, so its bytes must outlive the checker.
  Checker(std::string_view text, std::size_t max_depth)
      : p_(reinterpret_cast<const std::uint8_t*>(text.data())),
        end_(p_ + text.size()),
        max_depth_(max_depth) {}

  bool too_deep() const { return too_deep_; }

  bool run() {
    // Open containers: '{' or '['. Iterative, so deep nesting cannot blow the stack.
    std::vector<std::uint8_t> open;
    skip_blanks();
    for (;;) {
      // A value starts here.
      if (p_ == end_) return false;
      switch (*p_) {
        case '{':
          // Tested before the push, and for empty containers too: with a limit of 1, `[[]]` is
          // refused at its second bracket.
          if (open.size() == max_depth_) return refuse_depth();
          ++p_;
          skip_blanks();
          // An empty object is closed here because the path below insists on a key; it never
          // enters the stack.
          if (p_ != end_ && *p_ == '}') {
            ++p_;
            break;
          }
          open.push_back('{');
          if (!member_key()) return false;
          continue;
        case '[':
          if (open.size() == max_depth_) return refuse_depth();
          ++p_;
          skip_blanks();
          if (p_ != end_ && *p_ == ']') {
            ++p_;
            break;
          }
          open.push_back('[');
          continue;
        case '"':
          if (!string()) return false;
          break;
        case 't':
          if (!word("true")) return false;
          break;
        case 'f':
          if (!word("false")) return false;
          break;
        case 'n':
          if (!word("null")) return false;
          break;
        default:
          if (!number()) return false;
      }
      // A value ended: close what it finishes, or move to the next element.
      for (;;) {
        skip_blanks();
        // With nothing open, the value was the whole document and only blanks may follow it: `1 2`
        // fails here.
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const std::uint8_t closer = open.back() == '{' ? '}' : ']';
        // A closed container is itself a finished value, so the loop goes round again: after the 1
        // in `[[1]]` both brackets are consumed here.
        if (*p_ == closer) {
          ++p_;
          open.pop_back();
          continue;
        }
        if (*p_ != ',') return false;
        ++p_;
        skip_blanks();
        if (open.back() == '{' && !member_key()) return false;
        // Only a value may follow the comma: in `[1,]` the bracket falls through to number() and
        // is refused.
        break;
      }
    }
  }

 private:
  bool refuse_depth() {
    too_deep_ = true;
    return false;
  }

  void skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // `"key"` then `:`, leaving the cursor at the value.
  bool member_key() {
    if (p_ == end_ || *p_ != '"' || !string()) return false;
    skip_blanks();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    skip_blanks();
    return true;
  }

  bool word(std::string_view w) {
    if (static_cast<std::size_t>(end_ - p_) < w.size()) return false;
    for (char c : w)
      if (*p_++ != static_cast<std::uint8_t>(c)) return false;
    return true;
  }

  bool digits() {
    const std::uint8_t* start = p_;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  bool number() {
    if (p_ != end_ && *p_ == '-') ++p_;
    if (p_ == end_) return false;
    // A leading zero ends the integer part: for `01` this returns true with the cursor on the 1,
    // and run() then refuses the leftover digit.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      digits();
    } else {
      return false;
    }
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
    }
    return true;
  }

  // Four hex digits of a \u escape.
  bool hex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t c = *p_++;
      unsigned d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      out = out * 16 + d;
    }
    return true;
  }

  bool escape() {
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't': return true;
      case 'u': {
        unsigned u;
        if (!hex4(u)) return false;
        if (u >= 0xDC00 && u <= 0xDFFF) return false;  // a low half alone
        if (u < 0xD800 || u > 0xDBFF) return true;
        // A high half must be followed by an escaped low half.
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
        p_ += 2;
        return hex4(u) && u >= 0xDC00 && u <= 0xDFFF;
      }
      default: return false;
    }
  }

  // One UTF-8 sequence of two to four bytes: no overlong forms, no surrogates,
  // nothing past U+10FFFF.
  bool utf8() {
    const std::uint8_t c = *p_;
    int more;
    // These bound the second byte only; narrowing them shuts out overlong forms (E0, F0),
    // surrogates (ED) and values past U+10FFFF (F4).
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // The sequence takes more + 1 bytes: an E2 lead sets more to 2, so two remaining bytes are too
    // few.
    if (end_ - p_ <= more) return false;
    if (p_[1] < lo || p_[1] > hi) return false;
    for (int i = 2; i <= more; ++i)
      if (p_[i] < 0x80 || p_[i] > 0xBF) return false;
    p_ += more + 1;
    return true;
  }

  bool string() {
    ++p_;  // the opening quote
    for (;;) {
      while (p_ != end_ && kPlain[*p_]) ++p_;
      if (p_ == end_) return false;
      const std::uint8_t c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        ++p_;
        if (!escape()) return false;
      } else if (c >= 0xC2 && c <= 0xDF && end_ - p_ >= 2 && (p_[1] & 0xC0) == 0x80) {
        p_ += 2;  // the common two-byte letters (Cyrillic) without the general path
      } else if (c < 0x20 || !utf8()) {
        return false;
      }
    }
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::size_t max_depth_;
  bool too_deep_ = false;
};

}  // namespace

JsonTextCheck check_json_text(std::string_view text, std::size_t max_depth) {
  Checker checker(text, max_depth);
  if (checker.run()) return JsonTextCheck::kValid;
  // Checking stops where the limit is hit, so kTooDeep does not tell whether the rest of the text
  // is valid.
  return checker.too_deep() ? JsonTextCheck::kTooDeep : JsonTextCheck::kInvalid;
}

}  // namespace verbix::storage
