#include "core/api_bridge/charset.h"

#include "common/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <type_traits>

namespace verbix::api_bridge {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string lower_trim(std::string_view s) {
  return ascii_lower(trim(s));
}

// The iconv name for a charset label; nullopt means UTF-8. Labels browsers
// treat as windows-1252 are read as such, since servers that say latin1
// usually send it.
std::optional<std::string> iconv_name(std::string_view label) {
  std::string l = lower_trim(label);
  if (l.empty() || l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") return std::nullopt;
  if (l == "iso-8859-1" || l == "iso8859-1" || l == "latin1" || l == "l1" || l == "ascii" ||
      l == "us-ascii" || l == "cp1252" || l == "x-cp1252")
    return "WINDOWS-1252";
  if (l == "cp1251" || l == "x-cp1251") return "WINDOWS-1251";
  if (l == "utf-16") return "UTF-16LE";
  // The label goes to iconv_open, which gives "//" suffixes a meaning of their
  // own: pass on only plain charset names, anything else reads as UTF-8.
  bool plain = l.size() <= 40 && std::all_of(l.begin(), l.end(), [](char c) {
                 return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                        c == '.' || c == ':';
               });
  if (!plain) return std::nullopt;
  return l;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle open_decoder(const std::string& from) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

std::string convert(iconv_t cd, std::string_view bytes) {
  std::string out;
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; the input is not written
  std::size_t in_left = bytes.size();
  char buf[4096];
  auto drain = [&](char* end) { out.append(buf, static_cast<std::size_t>(end - buf)); };
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    drain(o);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out += kReplacement;
    if (errno == EINVAL) break;  // truncated sequence at the end
    ++in;                        // EILSEQ: skip the bad byte and go on
    --in_left;
  }
  char* o = buf;
  std::size_t o_left = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &o_left);
  drain(o);
  // A decoder can still pass on bad input (say, lone UTF-16 surrogates): the
  // page must only ever see well-formed UTF-8.
  return sanitize_utf8(out);
}

}  // namespace

std::string charset_of(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    std::size_t end = content_type.find(';', start + 1);
    std::string_view param = content_type.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
    std::size_t eq = param.find('=');
    if (eq != std::string_view::npos && lower_trim(param.substr(0, eq)) == "charset") {
      std::string value = lower_trim(param.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    start = end;
  }
  return {};
}

std::string sanitize_utf8(std::string_view s) {
  // Most bodies are plain ASCII JSON: nothing to check byte by byte.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += s[i++];
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
      need = 1;
    else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    // The longest valid prefix of a broken sequence becomes one U+FFFD.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      auto c = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
      if (j >= s.size() || c < lo || c > hi) {
        ok = false;
        break;
      }
      lo = 0x80;
      hi = 0xBF;
    }
    if (ok)
      out.append(s.substr(i, j - i));
    else
      out += kReplacement;
    i = j;
  }
  return out;
}

std::string decode_body(std::string_view bytes, std::string_view charset) {
  std::optional<std::string> from = iconv_name(charset);
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    from.reset();
  } else if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
    from = "UTF-16BE";
  } else if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    from = "UTF-16LE";
  }
  if (from) {
    if (IconvHandle cd = open_decoder(*from)) return convert(cd.get(), bytes);
    // A charset nobody knows: read the bytes as UTF-8.
  }
  return sanitize_utf8(bytes);
}

}  // namespace verbix::api_bridge
