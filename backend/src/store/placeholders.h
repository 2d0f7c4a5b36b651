// SQLite's parameter spellings (?, ?N, :name) turned into PostgreSQL's $N,
// numbered as SQLite numbers them, so one SQL text binds the same on both.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace verbix::backend::store {

struct NumberedSql {
  std::string sql;                   // with $1, $2, ...
  std::map<std::string, int> names;  // ":name" -> its number
  int count = 0;                     // the highest number used
};

NumberedSql number_placeholders(std::string_view sql);

}  // namespace verbix::backend::store
