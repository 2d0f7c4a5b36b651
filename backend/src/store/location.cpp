#include "store/location.h"

#include <regex>

namespace verbix::backend::store {
namespace {

bool is_connection_string(std::string_view text) {
  if (text.starts_with("postgresql://") || text.starts_with("postgres://")) return true;
  // Keyword form: "host=/tmp dbname=shop". A file name with '=' and no space
  // stays a file; the keyword form needs a known keyword first.
  static const std::regex keywords(
      R"(^\s*(host|hostaddr|port|dbname|user|password|service|sslmode|application_name)\s*=)");
  return std::regex_search(std::string(text), keywords);
}

}  // namespace

Location Location::parse(std::string_view text) {
  if (is_connection_string(text)) return Location(Engine::kPostgres, std::string(text));
  return Location(Engine::kSqlite, std::string(text));
}

std::string Location::shown() const {
  if (engine == Engine::kSqlite) return target;
  // URI: scheme://user:password@host -> scheme://user:***@host; also ?password=...
  static const std::regex uri_password(R"(^(postgres(?:ql)?://[^:/@]*:)[^@]*@)");
  static const std::regex keyword_password(R"((password\s*=\s*)('(?:[^'\\]|\\.)*'|\S+))",
                                           std::regex::icase);
  static const std::regex query_password(R"(([?&]password=)[^&]*)", std::regex::icase);
  std::string out = std::regex_replace(target, uri_password, "$1***@");
  out = std::regex_replace(out, query_password, "$1***");
  if (!target.starts_with("postgres")) out = std::regex_replace(out, keyword_password, "$1***");
  return out;
}

}  // namespace verbix::backend::store
