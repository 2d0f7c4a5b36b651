/*
 * Checks how ArgReader turns a JSON object into typed values and what it reports when a key is
 * missing or has the wrong type. Most tests build a small object, read keys from it and compare
 * either the value or the exact error text. The later ones change how the reader works through its
 * options: a custom wording for errors, and values that arrive as text.
 */
#include "common/args.h"

#include <gtest/gtest.h>

namespace verbix {
namespace {

TEST(ArgReader, ReadsTypedValuesAndIgnoresExtraKeys) {
  json args = {{"allowed", true}, {"name", "x"}, {"n", 79}, {"extra", {1, 2}}};
  ArgReader r("cmd", args);
  EXPECT_EQ(r.required<bool>("allowed").value(), true);
  EXPECT_EQ(r.required<std::string>("name").value(), "x");
  EXPECT_EQ(r.required<std::uint32_t>("n").value(), 79u);
}

TEST(ArgReader, MissingAndMistypedKeysNameCommandAndKey) {
  json args = {{"allowed", "yes"}, {"input", {{"copies", -1}}}};
  ArgReader r("window_set_close_permission", args);
  // A missing key and a mistyped one have different messages, and both start with the command name
  // given to the reader.
  EXPECT_EQ(r.required<bool>("other").error(),
            "invalid args for command window_set_close_permission: missing required key other");
  EXPECT_EQ(r.required<bool>("allowed").error(),
            "invalid args for command window_set_close_permission: key allowed must be a boolean, "
            "got string");
  // The nested reader remembers where it came from, so its errors give the full path
  // "input.copies" and not just "copies".
  auto input = r.record("input").value();
  EXPECT_EQ(input.required<std::uint32_t>("copies").error(),
            "invalid args for command window_set_close_permission: key input.copies must be an "
            "unsigned 32-bit integer, got integer");
}

TEST(ArgReader, OptionalAcceptsAbsentAndNull) {
  json args = {{"a", nullptr}, {"b", 2.0}, {"c", 2.5}};
  ArgReader r("cmd", args);
  // The outer value is the success of the read, the inner one the presence of the key; null and
  // absence both succeed with an empty inner value.
  EXPECT_FALSE(r.optional<std::int64_t>("a").value().has_value());
  EXPECT_FALSE(r.optional<std::int64_t>("missing").value().has_value());
  EXPECT_EQ(r.optional<std::int64_t>("b").value(), 2);  // JSON numbers have one type
  // Here the outer result itself is an error: 2.5 has no exact integer value, and being optional
  // does not excuse a wrong type.
  EXPECT_FALSE(r.optional<std::int64_t>("c").has_value());
}

TEST(ArgReader, AnyValueKeepsNullButNotAbsence) {
  json args = {{"value", nullptr}};
  ArgReader r("pos_session_write", args);
  // A null counts as a value for required_any, unlike for optional, where it reads as absent.
  EXPECT_TRUE(r.required_any("value").value().is_null());
  EXPECT_FALSE(r.required_any("missing").has_value());
}

TEST(ArgReader, ByteListsRejectOutOfRangeEntries) {
  struct Case {
    json value;
    bool ok;
  };
  // 0 and 255 are the ends of the byte range; 256 and -1 fall just outside it and must be refused,
  // not wrapped.
  for (const auto& c : {Case{json::array({0, 255, 7}), true}, Case{json::array({256}), false},
                        Case{json::array({-1}), false}, Case{json::array({"1"}), false},
                        Case{json("abc"), false}}) {
    json args = {{"pixels", c.value}};
    EXPECT_EQ(ArgReader("cmd", args).required<std::vector<std::uint8_t>>("pixels").has_value(),
              c.ok)
        << c.value;
  }
}

TEST(ArgReader, NonObjectArgumentsReadAsEmpty) {
  // An array has no keys, so each lookup reports a missing key instead of failing on the type.
  json args = json::array();
  ArgReader r("cmd", args);
  EXPECT_FALSE(r.has("x"));
  EXPECT_EQ(r.required<bool>("x").error(), "invalid args for command cmd: missing required key x");
}

std::string test_missing(std::string_view context, std::string_view path) {
  return std::string(context) + ": no " + std::string(path);
}
std::string test_invalid(std::string_view context, std::string_view path, Expected expected,
                         std::string_view description, std::string_view got) {
  // The expected kind is printed as its number, which lets the test below see which enumerator the
  // reader passed.
  return std::string(context) + ": " + std::string(path) + " " +
         std::to_string(static_cast<int>(expected)) + " " + std::string(description) + " " +
         std::string(got);
}
constexpr ArgWording kTestWording{test_missing, test_invalid};

TEST(ArgReader, WordingIsTheReadersAndReachesNestedRecords) {
  json args = {{"sale", {{"qty", "x"}}}};
  ArgReader r("POST /sales", args, {}, {.wording = &kTestWording});
  auto sale = r.record("sale").value();
  // The two spaces surround an empty description: a built-in type mismatch passes only the kind,
  // here 2.
  EXPECT_EQ(sale.required<double>("qty").error(), "POST /sales: sale.qty 2  string");
  EXPECT_EQ(sale.required<bool>("paid").error(), "POST /sales: no sale.paid");
  // A caller's own complaint passes its description along, and the reader still adds the path and
  // the type it found.
  EXPECT_EQ(sale.invalid("qty", "a positive number"),
            "POST /sales: sale.qty 11 a positive number string");
}

// Query strings carry numbers and flags as text; bodies never do.
TEST(ArgReader, ValuesAsTextReadsNumbersAndFlagsFromText) {
  json query = {{"limit", "200"}, {"offset", "-3"}, {"rate", "12.5"},      {"all", "true"},
                {"q", "роза"},    {"bad", "12x"},   {"big", "99999999999"}};
  ArgReader r("GET /products", query, {}, {.values_as_text = true});
  EXPECT_EQ(r.required<std::uint32_t>("limit").value(), 200u);
  EXPECT_EQ(r.required<std::int64_t>("offset").value(), -3);
  EXPECT_EQ(r.required<double>("rate").value(), 12.5);
  EXPECT_TRUE(r.required<bool>("all").value());
  EXPECT_EQ(r.required<std::string>("q").value(), "роза");
  EXPECT_FALSE(r.required<std::int64_t>("bad").has_value());
  // 99999999999 is a well-formed number but exceeds the 32-bit maximum of 2147483647.
  EXPECT_FALSE(r.required<std::int32_t>("big").has_value());

  // The same object without values_as_text: "200" is now a string and no longer passes as a
  // number.
  ArgReader body("POST /sales", query);
  EXPECT_FALSE(body.required<std::uint32_t>("limit").has_value());
}

}  // namespace
}  // namespace verbix
