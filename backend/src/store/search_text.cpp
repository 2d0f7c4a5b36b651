/*
 * Turns product fields and queries into a form where a plain byte comparison ignores letter case,
 * and builds the stored text that searches run on. Text is decoded one character at a time, mapped
 * to lower case by fixed code point ranges, and encoded again. Blanks are removed in a separate
 * pass, so the product text can hold both a spaced and a compact copy of its fields. Nothing here
 * depends on the locale or keeps state between calls. Changing a mapping makes stored texts
 * disagree with newly folded queries until they are rebuilt.
 */
#include "store/search_text.h"

namespace verbix::backend::store {
namespace {

// Encodes one code point in one, two or three bytes. Callers must stay at or below 0xFFFF, as
// there is no four-byte form. For example 0x0440 becomes 0xC0 | 0x11 = 0xD1 and 0x80 | 0x00 =
// 0x80.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Each code point is shifted at most once. In the extended block capitals are even and the small
// letter follows, so Ғ 0x0492 becomes 0x0493. The range 0x04C0 to 0x04CF is left out because its
// pairs do not follow that parity.
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F)
    c += 0x20;  // А-Я
  else if (c >= 0x0400 && c <= 0x040F)
    c += 0x50;  // Ѐ-Џ (Ё, Ў among them)
  else if (c % 2 == 0 && ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
                          (c >= 0x04D0 && c <= 0x04FF)))
    c += 1;                        // the paired letters of the extended block: Ғ, Қ, Ҳ ...
  // This runs after the shifts so that it catches both cases: Ё 0x0401 + 0x50 gives 0x0451, which
  // then becomes 0x0435 just like a typed ё.
  if (c == 0x0451) return 0x0435;  // ё → е
  return c;
}

}  // namespace

// The result is never longer than the input, so the one reservation is enough.
std::string fold_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Plain char may be signed, and a byte of 0x80 or more would then be negative and pass the
    // ASCII test below.
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(fold(b)));
      ++i;
      continue;
    }
    // Two- and three-byte sequences cover every letter folded here; others pass as bytes.
    if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // For Р, bytes D0 A0, this gives 0x10 << 6 | 0x20 = 0x0420, which folds to 0x0440 and is
      // written as D1 80.
      char32_t c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      append_utf8(out, fold(c));
      i += 2;
      continue;
    }
    // Bytes of longer sequences, stray continuation bytes and a sequence cut off at the end arrive
    // here one at a time and are copied as they are.
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::string without_blanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    // U+00A0 and U+202F, the no-break spaces of Russian number grouping.
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      // Skips the second byte of the pair; the loop's own increment moves past the first.
      ++i;
      continue;
    }
    if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\xAF') {
      i += 2;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// The fields "Роза 60", "" and "A-1" give "роза 60\na-1\n" followed by "роза60\na-1\n".
std::string product_search_text(const std::vector<std::string_view>& fields) {
  std::string folded;
  std::string compact;
  for (std::string_view field : fields) {
    // An empty field would only add a bare line break to both copies.
    if (field.empty()) continue;
    std::string f = fold_case(field);
    folded += f;
    folded += '\n';
    // Blanks are removed before the separator is added, because without_blanks also drops line
    // breaks and would join neighbouring fields.
    compact += without_blanks(f);
    compact += '\n';
  }
  return folded + compact;
}

}  // namespace verbix::backend::store
