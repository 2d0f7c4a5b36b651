/*
 * Checks the JSON writer against the JSON library's own dump(), which serves as the expected text.
 * Values go either through compact_json, which returns the whole text, or through
 * write_compact_json, which hands the text to a callback in pieces of a given size. The remaining
 * tests cover what the writer turns into null, what it refuses, and how an error from the callback
 * ends the writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/storage/json_depth.h"
#include "core/storage/json_writer.h"

namespace verbix {
namespace {

using storage::compact_json;
using storage::write_compact_json;

// The streamed text must be byte for byte what the JSON library writes, in
// any piece size (pieces split escapes, multi-byte letters and numbers).
TEST(JsonWriter, MatchesTheLibraryTextInEveryPieceSize) {
  // Each pass appends {"k":[]} to the current array and moves on to the new inner array. The outer
  // array plus 50 passes of two containers make 101 levels, well within the depth limit.
  json deep = json::array();
  json* at = &deep;
  for (int i = 0; i < 50; ++i) {
    at->push_back(json::object({{"k", json::array()}}));
    at = &(*at)[0]["k"];
  }
  const std::vector<json> values = {
      nullptr,
      true,
      false,
      0,
      -1,
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(),
      1.0,
      -0.0,
      0.1,
      1e300,
      5e-324,
      123456.789,
      1e15,
      1e16,
      2.5e-5,
      "",
      "plain",
      "Роза «Эквадор» 🌹",
      "quote \" back \\ slash /",
      std::string("ctl \b\f\n\r\t \x01\x1f\x7f end"),
      std::string("nul \0 inside", 12),
      json::object(),
      json::array(),
      deep,
      json{{"z", 1}, {"a", {{"nested", {1, 2.5, "три"}}}}, {"", nullptr}}};
  for (const json& v : values) {
    const std::string expected = v.dump();
    EXPECT_EQ(compact_json(v).value(), expected);
    for (std::size_t piece : {1u, 3u, 7u, 64u}) {
      std::string got;
      auto r = write_compact_json(
          v,
          [&](std::string_view p) -> std::expected<void, std::string> {
            got += p;
            return {};
          },
          piece);
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(got, expected) << "piece " << piece;
    }
  }
}

TEST(JsonWriter, NonFiniteNumbersAreWrittenAsNull) {
  // A braced list that does not consist of name and value pairs builds an array, so this is one
  // array of three numbers.
  EXPECT_EQ(compact_json(json{std::nan(""), INFINITY, -INFINITY}).value(), "[null,null,null]");
}

TEST(JsonWriter, TextThatIsNotUtf8IsRefused) {
  for (std::string bad : {"\xC3\x28", "\xE2\x82", "\xF0\x9F\x8C", "\xED\xA0\x80", "\xC0\xAF",
                          "\xF5\x80\x80\x80", "\xFF"}) {
    auto r = compact_json(json{{"name", "ok " + bad}});
    ASSERT_FALSE(r.has_value()) << bad.size();
    EXPECT_EQ(r.error(), "a text value is not valid UTF-8");
    // The same bytes are now the member's name, because names need the check as much as values do.
    EXPECT_FALSE(compact_json(json::object({{bad, 1}})).has_value());
  }
}

// The writer recurses once per level, so it must stop before a deep value
// takes the stack; the tree check beside it answers the same for any shape.
TEST(JsonWriter, ValuesNestedPastTheLimitAreRefused) {
  const std::size_t limit = storage::kMaxDocumentDepth;
  auto arrays = [](std::size_t n) {
    return json::parse(std::string(n, '[') + std::string(n, ']'));
  };
  json objects = json::object();
  // The count starts at 1 because the empty object is already one level, so 255 wraps give exactly
  // 256.
  for (std::size_t i = 1; i < limit; ++i) objects = json{{"k", std::move(objects)}};
  struct Case {
    const char* what;
    json value;
    bool refused;
  };
  const Case cases[] = {
      {"arrays at the limit", arrays(limit), false},
      {"arrays one past it", arrays(limit + 1), true},
      {"objects at the limit", objects, false},
      {"objects one past it, beside a shallow member", json{{"a", 1}, {"b", objects}}, true},
      {"far past it", arrays(5000), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storage::too_deep(c.value), c.refused) << c.what;
    auto r = compact_json(c.value);
    EXPECT_EQ(!r.has_value(), c.refused) << c.what;
    if (!r) {
      // The 256 is written out here, so a change of kMaxDocumentDepth has to be carried into this
      // text.
      EXPECT_EQ(r.error(), "the value is nested deeper than 256 levels") << c.what;
    }
  }
}

TEST(JsonWriter, StopsAtTheFirstFailedPiece) {
  int calls = 0;
  // The two strings make 207 bytes of JSON, far more than one 16-byte piece, so a writer that
  // carried on after the error would call back again.
  auto r = write_compact_json(
      json::array({std::string(100, 'a'), std::string(100, 'b')}),
      [&](std::string_view) -> std::expected<void, std::string> {
        ++calls;
        return std::unexpected(std::string("No space left on device"));
      },
      16);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No space left on device");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace verbix
