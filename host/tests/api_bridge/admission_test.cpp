/*
 * Checks the rules that decide which addresses and methods a page's request may use. The address
 * table runs each URL through admit_url() with a fixed production host and compares the exact
 * refusal; a second test leaves the host to the configuration. The method table does the same for
 * admit_method(), including the normalised name it returns.
 */
#include <gtest/gtest.h>

#include "core/api_bridge/admission.h"

namespace verbix::api_bridge {
namespace {

// Mixed case on purpose: the table's lower-case and upper-case URLs must both match it, so host
// comparison has to ignore case on both sides.
constexpr std::string_view kProduction = "Pos.Example.Net";

TEST(AdmitUrl, DestinationTable) {
  struct Case {
    const char* url;
    std::string_view error;  // empty: admitted
  } cases[] = {
      {"", kUrlRequired},
      {"   ", kUrlRequired},
      {"\t\n", kUrlRequired},
      {"not a url", kUrlNotAllowed},
      {"ftp://127.0.0.1/api/x", kUrlNotAllowed},
      {"http://127.0.0.1:5180/api/x", kUrlNotAllowed},
      {"http://localhost:5180/api", kUrlNotAllowed},
      {"https://pos.example.net:5180/api", kUrlNotAllowed},
      {"http://127.0.0.1/apix", kUrlNotAllowed},
      {"http://127.0.0.1/API/x", kUrlNotAllowed},
      {"http://127.0.0.1/", kUrlNotAllowed},
      {"http://127.0.0.1/x/api", kUrlNotAllowed},
      {"http://127.0.0.1/api/../admin", kUrlNotAllowed},
      {"http://127.0.0.1/api/%2e%2e/admin", kUrlNotAllowed},
      {"http://8.8.8.8/api/x", kUrlNotAllowed},
      {"http://example.com/api/x", kUrlNotAllowed},
      {"http://pos.example.net/api/pos/session", kUrlNotAllowed},
      {"https://pos.example.net/api/pos/session", ""},
      {"HTTPS://POS.EXAMPLE.NET/api", ""},
      {"https://evil.pos.example.net/api", kUrlNotAllowed},
      {"http://192.168.1.20:5182/api/health/live", ""},
      {"http://10.0.0.5/api", ""},
      {"http://0x0a000005/api", ""},
      {"http://172.16.0.1/api/x", ""},
      {"http://172.31.255.1/api/x", ""},
      {"http://172.15.255.1/api/x", kUrlNotAllowed},
      {"http://172.32.0.1/api/x", kUrlNotAllowed},
      {"http://192.169.0.1/api/x", kUrlNotAllowed},
      {"http://192.167.1.1/api/x", kUrlNotAllowed},
      {"http://11.0.0.1/api/x", kUrlNotAllowed},
      {"http://169.254.3.4/api/x", ""},
      {"http://169.255.3.4/api/x", kUrlNotAllowed},
      // Names that merely begin like a private or link-local address can resolve anywhere.
      {"http://169.254.example.com/api/x", kUrlNotAllowed},
      {"http://169.254.3.4.example.com/api/x", kUrlNotAllowed},
      {"http://10.0.0.5.example.com/api/x", kUrlNotAllowed},
      {"http://localhost:8080/api", ""},
      {"https://localhost/api?x=1#y", ""},
      {"  http://127.0.0.1:5182/api/x  ", ""},
      {"http://[::1]:5182/api", ""},
      {"http://[::2]/api", kUrlNotAllowed},
      {"http://localhost.example.com/api", kUrlNotAllowed},
      {"http://user:pw@127.0.0.1/api", ""},
  };
  for (const auto& c : cases) {
    auto r = admit_url(c.url, kProduction);
    if (c.error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.url << ": " << r.error();
    } else {
      // Stops here if the URL was admitted, because only a refused result holds an error to read.
      ASSERT_FALSE(r.has_value()) << c.url;
      EXPECT_EQ(r.error(), c.error) << c.url;
    }
  }
}

// Without a second argument admit_url() takes the configured host, which is admitted over https
// and refused over plain http.
TEST(AdmitUrl, ProductionHostComesFromConfiguration) {
  std::string url = "https://" + std::string(config::kProductionApiHost) + "/api/pos/session";
  EXPECT_TRUE(admit_url(url).has_value());
  EXPECT_FALSE(admit_url("http://" + std::string(config::kProductionApiHost) + "/api").has_value());
}

// An absent method means GET, but an empty one is refused, and so is "GET " because blanks are not
// trimmed.
TEST(AdmitMethod, ListAndCase) {
  struct Case {
    std::optional<std::string> in;
    const char* out;  // null: refused
  } cases[] = {{std::nullopt, "GET"}, {"get", "GET"},       {"Post", "POST"},  {"PUT", "PUT"},
               {"patch", "PATCH"},    {"DELETE", "DELETE"}, {"HEAD", nullptr}, {"OPTIONS", nullptr},
               {"TRACE", nullptr},    {"CONNECT", nullptr}, {"", nullptr},     {"GET ", nullptr}};
  for (const auto& c : cases) {
    auto r = admit_method(c.in);
    if (c.out != nullptr) {
      // A refusal shows up here as the text "refused" and fails the comparison.
      EXPECT_EQ(r.value_or("refused"), c.out) << c.in.value_or("(absent)");
    } else {
      // Dereferencing is fine in this branch: the one row without a method expects GET.
      ASSERT_FALSE(r.has_value()) << *c.in;
      EXPECT_EQ(r.error(), kMethodNotAllowed) << *c.in;
    }
  }
}

}  // namespace
}  // namespace verbix::api_bridge
