/*
 * Checks percent-encoding against each predefined escape set, decoding against several
 * combinations of rules, and the round trip between the two. The first two tests are tables whose
 * rows name their set or rules, so a failure shows which row broke. The last one ties the
 * directions together for the sets where that is possible.
 */
#include "common/percent.h"

#include <gtest/gtest.h>

namespace verbix {
namespace {

TEST(Percent, EachSetEscapesWhatItsCallerNeeds) {
  // One text with every kind of byte the sets disagree on.
  const std::string text =
      std::string("aZ09-._~ /?#[]@!$&'()*+,;=:\"<>`{}|\\^%") + "\x01\x7f" + "\xd0\xb9";  // "й"
  struct Case {
    const char* set_name;
    const EscapeSet& set;
    const char* encoded;
  };
  // In the URL rows "%%01" is a literal '%' left as it was, followed by the escaped byte 0x01. The
  // SVG row is the reverse: it escapes '%' but passes control and non-ASCII bytes through.
  for (const Case& c : {
           Case{"all but unreserved", kEscapeAllButUnreserved,
                "aZ09-._~%20%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A%22%3C%3E%60%7B%"
                "7D%7C%5C%5E%25%01%7F%D0%B9"},
           Case{"URL fragment", kUrlFragment,
                "aZ09-._~%20/?#[]@!$&'()*+,;=:%22%3C%3E%60{}|\\^%%01%7F%D0%B9"},
           Case{"URL path", kUrlPath,
                "aZ09-._~%20/%3F%23[]@!$&'()*+,;=:%22%3C%3E%60%7B%7D|\\^%%01%7F%D0%B9"},
           Case{"URL special query", kUrlSpecialQuery,
                "aZ09-._~%20/?%23[]@!$&%27()*+,;=:%22%3C%3E`{}|\\^%%01%7F%D0%B9"},
           Case{"URL userinfo", kUrlUserinfo,
                "aZ09-._~%20%2F%3F%23%5B%5D%40!$&'()*+,%3B%3D%3A%22%3C%3E%60%7B%7D%7C%5C%5E%%01%7F%"
                "D0%B9"},
           Case{"SVG data URL", kEscapeForSvgDataUrl,
                "aZ09-._~%20/?%23[]@!$&'()*+,;=:%22%3C%3E`{}|\\^%25\x01\x7f\xd0\xb9"},
       }) {
    SCOPED_TRACE(c.set_name);
    EXPECT_EQ(percent_encode(text, c.set), c.encoded);
  }
}

TEST(Percent, DecodingFollowsTheRulesEachCallerNames) {
  const DecodeRules strict{};
  const DecodeRules query{.plus_is_space = true};
  // Keeps a broken escape as text, where the other three rule sets refuse the whole input.
  const DecodeRules url{.keep_broken_escapes = true, .allow_nul = true};
  const DecodeRules name{.allow_nul = true};
  struct Case {
    std::string_view text;
    const DecodeRules& rules;
    const char* rules_name;
    // A std::string and not a C string, because some results hold a NUL byte in the middle; the s
    // suffix in the rows keeps the bytes after it.
    std::optional<std::string> decoded;  // nothing: refused
  };
  using namespace std::string_literals;
  // The same text appears under different rules to show that only the rule changes the outcome:
  // "a%20b+c" keeps its '+' under strict and turns it into a space under query.
  for (const Case& c : {
           Case{"a%20b+c", strict, "strict", "a b+c"},
           Case{"a%20b+c", query, "query", "a b c"},
           Case{"%d0%B9", strict, "strict", "\xd0\xb9"},
           Case{"%2", strict, "strict", std::nullopt},
           Case{"%zz", strict, "strict", std::nullopt},
           Case{"a%", query, "query", std::nullopt},
           Case{"%2", url, "url", "%2"},
           Case{"%zz%41%", url, "url", "%zzA%"},
           Case{"a%00b", strict, "strict", std::nullopt},
           Case{"a%00b", query, "query", std::nullopt},
           Case{"a%00b", url, "url", "a\0b"s},
           Case{"a%00b", name, "name", "a\0b"s},
           Case{"a%zz", name, "name", std::nullopt},
           Case{"", strict, "strict", ""},
       }) {
    SCOPED_TRACE(std::string(c.text) + " read " + c.rules_name);
    EXPECT_EQ(percent_decode(c.text, c.rules), c.decoded);
  }
}

TEST(Percent, WhatIsEncodedDecodesBack) {
  const std::string text = "Розы и тюльпаны 50% + /?#&=\x01";
  // Only sets that escape '%' itself give text that decodes back.
  for (const EscapeSet* set : {&kEscapeAllButUnreserved, &kEscapeForSvgDataUrl}) {
    // Decoding uses the default rules, where '+' stays itself. The SVG set leaves '+' unescaped,
    // so under plus_is_space its text would come back with a space instead.
    EXPECT_EQ(percent_decode(percent_encode(text, *set)), text);
  }
}

}  // namespace
}  // namespace verbix
