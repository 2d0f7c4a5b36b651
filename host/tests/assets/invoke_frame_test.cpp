/*
 * Pins the binary form of a command call: a four-byte big-endian length, that many bytes of JSON
 * arguments, then raw bytes that are passed on unread. The frame helpers build such bodies, and
 * parse_invoke_frame must split them or report an error. The command name travels separately in
 * the URL path, from which invoke_name extracts it.
 */
#include "core/assets/invoke_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace verbix::assets {
namespace {

// The declared length is a separate parameter, so a test can state one that does not match the
// text.
std::vector<std::uint8_t> frame(std::uint32_t declared, const std::string& json_text,
                                const std::vector<std::uint8_t>& tail = {}) {
  std::vector<std::uint8_t> out{
      static_cast<std::uint8_t>(declared >> 24), static_cast<std::uint8_t>(declared >> 16),
      static_cast<std::uint8_t>(declared >> 8), static_cast<std::uint8_t>(declared)};
  for (char c : json_text) out.push_back(static_cast<std::uint8_t>(c));
  for (std::uint8_t b : tail) out.push_back(b);
  return out;
}

std::vector<std::uint8_t> frame(const std::string& json_text,
                                const std::vector<std::uint8_t>& tail = {}) {
  // size() counts bytes and not characters, so a Cyrillic letter adds two to the length.
  return frame(static_cast<std::uint32_t>(json_text.size()), json_text, tail);
}

TEST(InvokeFrame, SplitsArgumentsFromRawBytes) {
  std::vector<std::uint8_t> pixels(300, 0);
  // The value wraps after 255, so the 300 bytes contain every byte value, NUL included.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
  auto body = frame(R"({"input":{"widthPx":576,"note":"чек"}})", pixels);
  auto f = parse_invoke_frame(body);
  ASSERT_TRUE(f.has_value()) << f.error();
  EXPECT_EQ(f->args["input"]["widthPx"], 576);
  EXPECT_EQ(f->args["input"]["note"], "чек");
  EXPECT_EQ(std::vector<std::uint8_t>(f->bytes.begin(), f->bytes.end()), pixels);
  // Bytes that happen to look like JSON stay bytes.
  auto g = parse_invoke_frame(frame("{}", {'{', '}'}));
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->args, json::object());
  EXPECT_EQ(g->bytes.size(), 2u);
  // No bytes at all is fine.
  EXPECT_TRUE(parse_invoke_frame(frame("{}"))->bytes.empty());
}

TEST(InvokeFrame, RejectsMalformedBodies) {
  // With the huge length, 4 + 0xFFFFFFFF would wrap to 3 in 32-bit arithmetic and seem to fit the
  // 6-byte body.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},                        // empty
      {0, 0, 2},                 // shorter than the prefix
      frame(100, "{}"),          // length past the end
      frame(0xFFFFFFFFu, "{}"),  // huge length, no overflow
      frame("{\"a\":"),          // broken JSON
      frame("[1,2]"),            // not an object
      frame("null"),
      frame(""),  // zero-length arguments
  };
  for (std::size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(parse_invoke_frame(bad[i]).has_value()) << "case " << i;
  // A declared length shorter than the JSON leaves the rest as bytes, not an error.
  auto f = parse_invoke_frame(frame(2, "{}x"));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->bytes.size(), 1u);
}

TEST(InvokeName, DecodesTheCommandFromThePath) {
  // A slash is refused both plain and as %2F, so the check has to hold for the decoded name.
  // Escapes are decoded to UTF-8 bytes: %D1%87 is a single letter.
  struct Case {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {"/__verbix/invoke/receipt_print_raster", "receipt_print_raster"},
      {"/__verbix/invoke/a%20b", "a b"},
      {"/__verbix/invoke/%D1%87", "ч"},
      {"/__verbix/invoke/", std::nullopt},
      {"/__verbix/invoke/bad%2", std::nullopt},
      {"/__verbix/invoke/bad%zz", std::nullopt},
      {"/__verbix/invoke/a/b", std::nullopt},
      {"/__verbix/invoke/a%2Fb", std::nullopt},
      {"/index.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(invoke_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace verbix::assets
