/*
 * Turns a JSON tree into compact text and hands it to a sink in pieces, so the whole text need not
 * be in memory. The writer walks the tree recursively and gathers output in one fixed buffer,
 * which goes to the sink when it fills and once more at the end. The first failure, whether from
 * the sink, bad UTF-8 or excess depth, is remembered and stops further output. Pieces sent before
 * it are not taken back, so the caller must discard them.
 */
#include "core/storage/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/storage/json_depth.h"

namespace verbix::storage {
namespace {

// What a byte needs inside a JSON string: 0 copy, 1 short escape, 2 \u00XX,
// 3 start of a multi-byte UTF-8 sequence.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 2;
  for (int c : {'\b', '\f', '\n', '\r', '\t', '"', '\\'}) t[c] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 3;
  return t;
}();

// Call value() once for the root and then finish(); without finish() the tail of the text stays in
// the buffer.
class Writer {
 public:
  Writer(const ChunkWriter& sink, std::size_t piece)
      : sink_(sink), capacity_(std::max<std::size_t>(piece, 64)), buffer_(new char[capacity_]) {}

  // False once something failed; error() says what. Recursive, so the depth
  // is capped before another level is entered.
  bool value(const json& v, std::size_t depth = 0) {
    // Only containers count towards the cap: a number inside 256 nested arrays is written, a 257th
    // array is not.
    if (v.is_structured() && depth == kMaxDocumentDepth) {
      fail("the value is " + too_deep_text());
      return false;
    }
    switch (v.type()) {
      case json::value_t::object: {
        put('{');
        bool first = true;
        for (const auto& [key, item] : v.get_ref<const json::object_t&>()) {
          if (!first) put(',');
          first = false;
          if (!string(key)) return false;
          put(':');
          if (!value(item, depth + 1)) return false;
        }
        put('}');
        break;
      }
      case json::value_t::array: {
        put('[');
        bool first = true;
        for (const auto& item : v.get_ref<const json::array_t&>()) {
          if (!first) put(',');
          first = false;
          if (!value(item, depth + 1)) return false;
        }
        put(']');
        break;
      }
      case json::value_t::string:
        if (!string(v.get_ref<const std::string&>())) return false;
        break;
      case json::value_t::boolean:
        put(*v.get_ptr<const json::boolean_t*>() ? "true" : "false");
        break;
      case json::value_t::number_integer:
        integer(*v.get_ptr<const json::number_integer_t*>());
        break;
      case json::value_t::number_unsigned:
        integer(*v.get_ptr<const json::number_unsigned_t*>());
        break;
      case json::value_t::number_float: floating(*v.get_ptr<const json::number_float_t*>()); break;
      case json::value_t::null: put("null"); break;
      default:  // binary values never come from parsed text; let the library spell them
        put(v.dump());
        break;
    }
    // put() reports nothing itself, so a sink failure during this value surfaces here and ends the
    // walk.
    return !failed_;
  }

  bool finish() {
    spill();
    return !failed_;
  }
  const std::string& error() const { return error_; }

 private:
  template <class T>
  void integer(T n) {
    // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
    // room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }

  // Shortest text that reads back as the same double; a whole number keeps
  // ".0" and a non-finite one is null, as the library writes them.
  void floating(double d) {
    if (!std::isfinite(d)) {
      put("null");
      return;
    }
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, d).ptr;
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    put(text);
    // 5.0 comes out of to_chars as `5` and would read back as an integer; the suffix keeps it a
    // float. A text with an exponent is left alone.
    if (text.find_first_of(".e") == std::string_view::npos) put(".0");
  }

  bool string(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    put('"');
    // `run` marks the first byte not yet copied and `i` the scan position. For a, newline, b: the
    // newline at 1 flushes `a`, its escape is written, `run` moves to 2, and the last put copies
    // `b`.
    std::size_t i = 0, run = 0;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      const std::uint8_t cls = kByteClass[c];
      if (cls == 0) {
        ++i;
        continue;
      }
      if (cls == 3) {
        // Well-formed multi-byte characters are copied with the run around them.
        const std::size_t n = utf8_length(s.substr(i));
        if (n == 0) {
          fail("a text value is not valid UTF-8");
          return false;
        }
        i += n;
        continue;
      }
      put(s.substr(run, i - run));
      if (cls == 1) {
        put('\\');
        switch (c) {
          case '\b': put('b'); break;
          case '\f': put('f'); break;
          case '\n': put('n'); break;
          case '\r': put('r'); break;
          case '\t': put('t'); break;
          default: put(static_cast<char>(c)); break;
        }
        ++i;
      } else {
        put("\\u00");
        put(kHex[c >> 4]);
        put(kHex[c & 0x0F]);
        ++i;
      }
      run = i;
    }
    put(s.substr(run));
    put('"');
    return !failed_;
  }

  // Length of the well-formed UTF-8 sequence at the start of `s`, 0 if none.
  static std::size_t utf8_length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[k]);
      if (d < lo || d > hi) return 0;
      // The narrowed bounds apply to the second byte alone; later ones take the full 0x80 to 0xBF
      // range.
      lo = 0x80;
      hi = 0xBF;
    }
    return n;
  }

  void put(char c) {
    if (used_ == capacity_) spill();
    buffer_[used_++] = c;
  }
  void put(std::string_view text) {
    // `used_` never exceeds the capacity, so the subtraction cannot wrap.
    if (text.size() > capacity_ - used_) {
      spill();
      // Text larger than the whole buffer goes straight to the sink; the spill before it keeps the
      // output in order.
      if (text.size() > capacity_) return send(text);
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void spill() {
    send(std::string_view(buffer_.get(), used_));
    // Reset even when the sink failed, so later puts still have room in the buffer.
    used_ = 0;
  }
  void send(std::string_view piece) {
    // After a failure nothing more reaches the sink, and it is never called with an empty piece.
    if (failed_ || piece.empty()) return;
    if (auto r = sink_(piece); !r) fail(r.error());
  }
  void fail(std::string message) {
    // The first message wins, so a later error cannot hide the cause.
    if (!failed_) error_ = std::move(message);
    failed_ = true;
  }

  // Held by reference: the sink must outlive the writer.
  const ChunkWriter& sink_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

std::expected<void, std::string> write_compact_json(const json& value, const ChunkWriter& write,
                                                    std::size_t piece_size) {
  Writer w(write, piece_size);
  // finish() runs only if the walk succeeded, so a refused value does not get its buffered
  // remainder sent.
  if (!w.value(value) || !w.finish()) return std::unexpected(w.error());
  return {};
}

std::expected<std::string, std::string> compact_json(const json& value) {
  std::string out;
  auto r =
      write_compact_json(value, [&out](std::string_view piece) -> std::expected<void, std::string> {
        // Appending reports no error, so a failure returned below comes from the value itself: its
        // depth or its UTF-8. The partial text is then dropped.
        out += piece;
        return {};
      });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace verbix::storage
