/*
 * Pins ArgReader, which reads typed values out of a command's JSON arguments. Failures come back
 * as error strings that name the command and the key, so a caller can tell which argument was
 * wrong. Unknown keys are ignored, and absence, null and a wrong type are kept apart where the
 * accessor allows it.
 */
#include "core/args.h"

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
  EXPECT_EQ(r.required<bool>("other").error(),
            "invalid args for command window_set_close_permission: missing required key other");
  EXPECT_EQ(r.required<bool>("allowed").error(),
            "invalid args for command window_set_close_permission: key allowed must be a boolean, "
            "got string");
  // The nested reader remembers its parent key, which is why the error below says input.copies and
  // not just copies.
  auto input = r.record("input").value();
  EXPECT_EQ(input.required<std::uint32_t>("copies").error(),
            "invalid args for command window_set_close_permission: key input.copies must be an "
            "unsigned 32-bit integer, got integer");
}

TEST(ArgReader, OptionalAcceptsAbsentAndNull) {
  json args = {{"a", nullptr}, {"b", 2.0}, {"c", 2.5}};
  ArgReader r("cmd", args);
  // There are two layers: the outer result fails on a wrong type, the inner optional is empty for
  // an absent or null key. So 2.5 below fails on the outer one.
  EXPECT_FALSE(r.optional<std::int64_t>("a").value().has_value());
  EXPECT_FALSE(r.optional<std::int64_t>("missing").value().has_value());
  EXPECT_EQ(r.optional<std::int64_t>("b").value(), 2);  // JSON numbers have one type
  EXPECT_FALSE(r.optional<std::int64_t>("c").has_value());
}

TEST(ArgReader, AnyValueKeepsNullButNotAbsence) {
  json args = {{"value", nullptr}};
  ArgReader r("pos_session_write", args);
  EXPECT_TRUE(r.required_any("value").value().is_null());
  EXPECT_FALSE(r.required_any("missing").has_value());
}

TEST(ArgReader, ByteListsRejectOutOfRangeEntries) {
  struct Case {
    json value;
    bool ok;
  };
  // 256 and -1 lie just outside the byte range. One bad entry fails the whole list, and numeric
  // strings are not converted.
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
  // Arguments that are not an object count as having no keys, so the reader reports a missing key
  // instead of throwing.
  json args = json::array();
  ArgReader r("cmd", args);
  EXPECT_FALSE(r.has("x"));
  EXPECT_EQ(r.required<bool>("x").error(), "invalid args for command cmd: missing required key x");
}

}  // namespace
}  // namespace verbix
