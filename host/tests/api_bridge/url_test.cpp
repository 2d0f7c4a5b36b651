/*
 * Pins the URL parser by comparing what goes in with the URL that would be sent. Spellings of the
 * same address or path must come out in one form, because later checks look at the parsed parts
 * and not at the caller's text. Anything that is not an absolute http or https URL, or has a
 * malformed host or port, must be refused. The IPv4 reader is also tested alone.
 */
#include <gtest/gtest.h>

#include "core/api_bridge/url.h"

namespace verbix::api_bridge {
namespace {

TEST(ParseUrl, NormalisesWhatIsSent) {
  struct Case {
    const char* in;
    // What request_url() returns: no fragment, and no port when it is the scheme's default, so 443
    // goes for https but stays for http.
    const char* sent;
  } cases[] = {
      {"  http://127.0.0.1:5182/api/x \n", "http://127.0.0.1:5182/api/x"},
      {"HTTP://LocalHost/api", "http://localhost/api"},
      {"http:/h/api", "http://h/api"},
      {"http:\\\\h\\api\\x", "http://h/api/x"},
      {"http://h\t/ap\ni", "http://h/api"},
      // Numeric hosts in any spelling name the same address.
      {"http://0x7f.1/api", "http://127.0.0.1/api"},
      {"http://2130706433/api", "http://127.0.0.1/api"},
      {"http://0177.0.0.01/api", "http://127.0.0.1/api"},
      {"http://%31%32%37.0.0.1/api", "http://127.0.0.1/api"},
      {"http://10.0.0.5./api", "http://10.0.0.5/api"},
      {"http://[0:0:0:0:0:0:0:1]:80/api", "http://[::1]/api"},
      {"http://[::ffff:127.0.0.1]/api", "http://[::ffff:7f00:1]/api"},
      {"http://[1:0:0:2:0:0:0:3]/api", "http://[1:0:0:2::3]/api"},
      // Dot segments are resolved before anyone looks at the path.
      {"http://h/api/../admin", "http://h/admin"},
      {"http://h/api/%2e%2E/admin", "http://h/admin"},
      {"http://h/api/./x/..", "http://h/api/"},
      {"http://h", "http://h/"},
      {"http://h/a b?q=1 2'#frag", "http://h/a%20b?q=1%202%27"},
      {"http://h/%D0%B0/\xD0\xB1", "http://h/%D0%B0/%D0%B1"},
      {"http://u:p@w@h/api", "http://u:p%40w@h/api"},
      {"http://h:443/api", "http://h:443/api"},
      {"https://h:443/api", "https://h/api"},
      {"http://h:/api", "http://h/api"},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.in);
    ASSERT_TRUE(url.has_value()) << c.in << ": " << url.error();
    EXPECT_EQ(url->request_url(), c.sent) << c.in;
  }
}

TEST(ParseUrl, PartsOfAUrl) {
  auto url = parse_url("https://User:Pw@[::1]:8443/api/x?a=1#top");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "User");
  EXPECT_EQ(url->password, "Pw");
  // The host is stored without brackets; origin() puts them back and leaves out the user info.
  EXPECT_EQ(url->host, "::1");
  EXPECT_TRUE(url->ipv6);
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/api/x");
  EXPECT_EQ(url->query, "a=1");
  EXPECT_EQ(url->fragment, "top");
  EXPECT_EQ(url->origin(), "https://[::1]:8443");
}

TEST(ParseUrl, RejectsWhatIsNotAnAbsoluteHttpUrl) {
  // Several cases sit just past a limit: 0x100000000 needs 33 bits, port 65536 is one too high,
  // and 09 is not an octal number.
  for (const char* in : {"",
                         "/api/x",
                         "127.0.0.1/api",
                         "ftp://127.0.0.1/api",
                         "file:///etc/passwd",
                         "javascript:alert(1)",
                         "http://",
                         "http://:80/api",
                         "http://a b/api",
                         "http://a<b/api",
                         "http://ex%00ample/api",
                         "http://\xC3\xBC.de/api",
                         "http://256.0.0.1/api",
                         "http://1.2.3.4.5/api",
                         "http://0x100000000/api",
                         "http://1.2.3.09/api",
                         "http://h:65536/api",
                         "http://h:8o/api",
                         "http://[::1/api",
                         "http://[::1::2]/api",
                         "http://[1:2:3:4:5:6:7:8:9]/api",
                         "http://[::1.2.3.256]/api",
                         "1http://h/api"}) {
    EXPECT_FALSE(parse_url(in).has_value()) << in;
  }
}

TEST(ParseIpv4, ReadsEveryForm) {
  EXPECT_EQ(parse_ipv4("192.168.1.20"), 0xC0A80114u);
  // 0250 is 168, and 276 is 1 * 256 + 20, which fills the last two bytes as 1.20.
  EXPECT_EQ(parse_ipv4("0xC0.0250.276"), 0xC0A80114u);  // hex, octal, last part fills the rest
  EXPECT_EQ(parse_ipv4("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(parse_ipv4("1.2.65535"), 0x0102FFFFu);
  // After two parts 16 bits remain, so 65536 is one too large.
  EXPECT_EQ(parse_ipv4("1.2.65536"), std::nullopt);
  EXPECT_EQ(parse_ipv4("1..2"), std::nullopt);
  EXPECT_EQ(parse_ipv4("1.2.3.4x"), std::nullopt);
}

}  // namespace
}  // namespace verbix::api_bridge
