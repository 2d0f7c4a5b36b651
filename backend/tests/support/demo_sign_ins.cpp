/*
 * Turns the text a demo seed prints back into values: each line is scanned for key=value pairs,
 * and its prefix decides which part of the result they fill.
 */
#include "support/demo_sign_ins.h"

#include <regex>
#include <sstream>

namespace verbix::backend::test {

PrintedDemo parse_demo_sign_ins(const std::string& output) {
  PrintedDemo printed;
  std::istringstream lines(output);
  std::string line;
  std::regex pair(R"((\w+)=(\S+))");
  while (std::getline(lines, line)) {
    std::map<std::string, std::string> fields;
    for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it) {
      // "role=owner login=a" gives two entries; a key repeated on one line keeps its last value.
      fields[(*it)[1]] = (*it)[2];
    }
    if (line.starts_with("demo organisation: ")) printed.organisation = fields["id"];
    if (line.starts_with("demo staff: ")) printed.staff.push_back({fields});
  }
  return printed;
}

}  // namespace verbix::backend::test
