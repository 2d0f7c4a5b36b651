// The sign-in lines `--seed demo` prints once: "demo <what>: key=value key=value".
#pragma once

#include <map>
#include <string>
#include <vector>

namespace verbix::backend::test {

struct PrintedStaff {
  std::map<std::string, std::string> fields;  // role, login, password, pin, branches
  const std::string& operator[](const std::string& key) const { return fields.at(key); }
};

struct PrintedDemo {
  std::string organisation;
  std::vector<PrintedStaff> staff;
};

PrintedDemo parse_demo_sign_ins(const std::string& output);

}  // namespace verbix::backend::test
