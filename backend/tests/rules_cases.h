// The shared tables of cases in rules/cases/, which the UI's suite runs too.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/json.h"

namespace verbix::backend {

// The rows of rules/cases/<name>.json; fails the test when the table is missing or has none.
inline json rules_table_rows(const std::string& name) {
  const std::string path = std::string(VERBIX_RULES_DIR) + "/cases/" + name + ".json";
  std::ifstream file(path);
  if (!file) {
    ADD_FAILURE() << "missing table " << path;
    return json::array();
  }
  json table = json::parse(file);
  EXPECT_TRUE(table.contains("about")) << path << " says nothing about what it holds";
  const json rows = table.value("rows", json::array());
  EXPECT_FALSE(rows.empty()) << path << " has no rows";
  return rows;
}

}  // namespace verbix::backend
