/*
 * Rewrites SQL in one pass from left to right, copying everything except parameters unchanged.
 * Quoted runs, line comments and :: casts are recognised first, so that a ? or : inside them is
 * not taken for a parameter.
 */
#include "store/placeholders.h"

#include <algorithm>
#include <cctype>

namespace verbix::backend::store {
namespace {

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

NumberedSql number_placeholders(std::string_view sql) {
  NumberedSql out;
  // Turning a bare ? into $1 adds one character, so the spare room covers a few of them without
  // reallocating.
  out.sql.reserve(sql.size() + 8);
  std::size_t i = 0;
  // Copies a quoted run (string literal or quoted name) as it is; '' and "" escape the quote.
  auto copy_quoted = [&](char quote) {
    // The opening quote is copied before the loop, which would otherwise take it for the closing
    // one.
    out.sql += sql[i++];
    while (i < sql.size()) {
      char c = sql[i++];
      out.sql += c;
      if (c == quote) {
        if (i < sql.size() && sql[i] == quote) {
          out.sql += sql[i++];
        } else {
          return;
        }
      }
    }
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      copy_quoted(c);
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // Stops before the newline, or at the end of the text when there is none.
      const std::size_t end = std::min(sql.find('\n', i), sql.size());
      out.sql.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '?') {
      std::size_t j = i + 1;
      while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
      // A bare ? takes one more than the highest number so far: "?3, ?" becomes "$3, $4".
      int number = j > i + 1 ? std::stoi(std::string(sql.substr(i + 1, j - i - 1))) : out.count + 1;
      out.count = std::max(out.count, number);
      out.sql += '$' + std::to_string(number);
      i = j;
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      out.sql += "::";  // a cast, not a parameter
      i += 2;
    } else if (c == ':' && i + 1 < sql.size() &&
               (std::isalpha(static_cast<unsigned char>(sql[i + 1])) != 0 || sql[i + 1] == '_')) {
      std::size_t j = i + 1;
      while (j < sql.size() && is_name_char(sql[j])) ++j;
      std::string name(sql.substr(i, j - i));
      // A repeated name keeps its first number, so ":a, :b, :a" becomes "$1, $2, $1". The key
      // includes the colon.
      auto [it, added] = out.names.emplace(name, out.count + 1);
      if (added) ++out.count;
      out.sql += '$' + std::to_string(it->second);
      i = j;
    } else {
      out.sql += c;
      ++i;
    }
  }
  return out;
}

}  // namespace verbix::backend::store
