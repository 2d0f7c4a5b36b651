#include "core/storage/json_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/args.h"

namespace verbix::storage {
namespace {

// The documents are read back with the JSON library, so the check must agree
// with it exactly: anything it lets through has to read back.
void expect_agrees(std::string_view text) {
  EXPECT_EQ(is_json_text(text), json::accept(text)) << "text: " << text;
}

TEST(JsonCheck, AgreesWithTheReaderOnEdgeCases) {
  // One dense table reads better than a column of sixty lines.
  // clang-format off
  for (std::string_view text : {
           "0", "-0", "1.5e+10", "-1E-2", "01", "1.", ".5", "-", "1e", "+1", "NaN", "Infinity",
           "true", "false", "null", "tru", "nulll", "True", "", " ", " \t\r\n[] \n", "[] x",
           "{}", "[]", "{\"a\":1}", "{\"a\" : [1, {\"b\":null}] }", "{\"a\":1,}", "[1,]", "[,1]",
           "{,}", "{\"a\"}", "{\"a\":}", "{1:2}", "[[[[[]]]]]", "[[[[[]]]]", "]", "}", "[}", "{]",
           "\"\"", "\"abc", "\"a\\\"b\"", "\"\\u00e9\"", "\"\\u00G0\"", "\"\\x\"", "\"\\/\"",
           "\"\\ud83c\\udf39\"", "\"\\ud83c\"", "\"\\udf39\"", "\"\\ud83c\\u0041\"",
           "\"tab\there\"", "\"\x01\"", "\"Роза\"", "\"\xd0\"", "\"\xc0\xaf\"",
           "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf0\x9f\x8c\xb9\"",
           "\"\xff\"", "{} {}", "1 2", "\"a\"\"b\"",
       }) {
    expect_agrees(text);
  }
  // clang-format on
  expect_agrees(std::string("\"a\0b\"", 5));
  expect_agrees(std::string(100000, '[') + std::string(100000, ']'));
}

// Every special byte must be seen wherever it falls in a run of plain ones.
TEST(JsonCheck, SeesSpecialBytesAtEveryOffset) {
  for (std::string_view special :
       {"\"", "\\", "\x01", "\x1f", "\xd0\xb0", "\xd0", "\xff", "\\n", "\x7f", "\xe2\x82\xac"}) {
    for (std::size_t at = 0; at < 20; ++at) {
      std::string text = "\"" + std::string(24, 'a') + "\"";
      text.insert(1 + at, special);
      expect_agrees(text);
      expect_agrees("[" + text + "," + text + "]");
    }
  }
}

TEST(JsonCheck, AgreesWithTheReaderOnDamagedDocuments) {
  const std::string doc =
      R"({"version":3,"products":[{"id":"100007","name":"Роза \"Эквадор\" 60 см\n",)"
      R"("price":15000,"qty":-2.5e-3,"tags":["a","\u00e9\ud83c\udf39"],"ok":true,"x":null}],)"
      R"("queue":[]})";
  ASSERT_TRUE(is_json_text(doc));
  // Deterministic damage: one to three bytes replaced, dropped or cut off.
  std::mt19937 rng(20261215);
  const std::string alphabet = "{}[]\":,\\ u0123456789.eE+-tfnrl\x01\x80\xbf\xd0\xed\xf4\xff";
  for (int round = 0; round < 20000; ++round) {
    std::string t = doc;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !t.empty(); ++e) {
      const std::size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: t.erase(at, 1); break;
        default: t.resize(at); break;
      }
    }
    ASSERT_EQ(is_json_text(t), json::accept(t)) << "text: " << t;
  }
}

TEST(JsonCheck, NestingPastTheLimitIsToldApartFromBrokenText) {
  auto deep = [](std::size_t n, std::string_view open, std::string_view inner,
                 std::string_view close) {
    std::string t;
    for (std::size_t i = 0; i < n; ++i) t += open;
    t += inner;
    for (std::size_t i = 0; i < n; ++i) t += close;
    return t;
  };
  struct Case {
    std::string text;
    JsonTextCheck expected;
  };
  const Case cases[] = {
      {"1", JsonTextCheck::kValid},
      {deep(3, "[", "1", "]"), JsonTextCheck::kValid},
      {deep(3, "[", "", "]"), JsonTextCheck::kValid},
      {deep(2, "{\"a\":", "{}", "}"), JsonTextCheck::kValid},
      {deep(4, "[", "1", "]"), JsonTextCheck::kTooDeep},
      {deep(4, "[", "", "]"), JsonTextCheck::kTooDeep},  // an empty container is a level too
      {deep(3, "{\"a\":", "[]", "}"), JsonTextCheck::kTooDeep},
      {"[[1],[[[2]]]]", JsonTextCheck::kTooDeep},
      {"[[1],[[2]],{\"x\":[3]}]", JsonTextCheck::kValid},
      {deep(100000, "[", "", "]"), JsonTextCheck::kTooDeep},
      {"[[1]", JsonTextCheck::kInvalid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_json_text(c.text, 3), c.expected) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace verbix::storage
