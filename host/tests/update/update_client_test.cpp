/*
 * Checks the pure helpers behind an update request: version ordering, which addresses are
 * accepted, when two addresses share an origin, and how values are filled into the manifest
 * address. None of these tests contacts a server.
 */
#include <gtest/gtest.h>

#include "core/update/update_client.h"
#include "core/update/url_check.h"

namespace verbix::update {
namespace {

TEST(UpdateVersions, CompareDottedNumbers) {
  struct Case {
    const char* a;
    const char* b;
    // Empty when either text is not a dotted number, so that a malformed version has no order at
    // all.
    std::optional<int> order;
  };
  // Parts compare as numbers, so 9 is below 57, and a missing part counts as zero, so 1.1 equals
  // 1.1.0.
  const Case cases[] = {
      {"1.1.58", "1.1.57", 1},   {"1.1.9", "1.1.57", -1},
      {"1.2", "1.1.99", 1},      {"1.1", "1.1.0", 0},
      {"2", "1.9.9", 1},         {"1.1.57", "1.1.57", 0},
      {"1.1.x", "1.1.57", {}},   {"", "1", {}},
      {"1..2", "1.2", {}},       {"-1", "1", {}},
      {"1.1.57 ", "1.1.57", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(UpdateAddresses, OnlyHttpAndSameOriginCarriesTheToken) {
  EXPECT_TRUE(checked_url("https://pos.example/api/x?y=1").has_value());
  for (const char* bad : {"file:///etc/passwd", "ftp://h/x", "no address", ""})
    EXPECT_FALSE(checked_url(bad).has_value()) << bad;

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"http://h/a", "http://h:80/b", true},
      {"https://H.example/a", "https://h.example:443/b?c", true},
      {"http://h/a", "https://h/a", false},
      {"http://h:8080/a", "http://h:8081/a", false},
      {"http://h/a", "http://h.evil/a", false},
      {"http://h@evil/a", "http://h/a", false},
      {"file:///a", "file:///a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(UpdateAddresses, TemplateValuesAreEncoded) {
  curl::Client http;
  auto client = UpdateClient::create(
      UpdateConfig{.manifest_url_template =
                       "http://127.0.0.1:1/m?t={{target}}&a={{arch}}&v={{current_version}}",
                   .current_version = "1.1.57&x=1",
                   .target = "linux",
                   .arch = "x86 64"},
      "tok", http);
  ASSERT_TRUE(client.has_value()) << client.error();
  // Escaping & as %26 and = as %3D keeps the version one value; unescaped, it would add a
  // parameter x to the query.
  EXPECT_EQ(client->manifest_url(), "http://127.0.0.1:1/m?t=linux&a=x86%2064&v=1.1.57%26x%3D1");
}

}  // namespace
}  // namespace verbix::update
