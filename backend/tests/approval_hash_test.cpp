// The hash that ties an administrator's approval to one request.
#include <gtest/gtest.h>

#include "platform/approval_rule.h"

namespace verbix::backend {
namespace {

// Sets just the method, path and query; the body is passed to the hash separately, so it is not
// part of this request.
Request request(std::string method, std::string path, json query = json::object()) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.query = std::move(query);
  return r;
}

// Takes one hash as the base, then compares it with a reordered body, which must match, and with
// altered requests, which must not.
TEST(ApprovalHash, TheSameRequestHashesAlikeAndAnyChangeDiffers) {
  const json body = json::parse(R"({"clientSaleId":"s-1","items":[{"qty":1,"id":5}]})");
  std::string base = approval_request_hash(request("POST", "/api/sales"), body);
  // 64 characters, with no character outside lower-case hex, pin the text form of the hash, which
  // is 32 bytes written out.
  EXPECT_EQ(base.size(), 64u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Key order inside objects does not matter: the till may rebuild the body.
  EXPECT_EQ(
      approval_request_hash(request("POST", "/api/sales"),
                            json::parse(R"({"items":[{"id":5,"qty":1}],"clientSaleId":"s-1"})")),
      base);
  struct Case {
    const char* what;
    Request r;
    json body;
  };
  // The method, path and query cases keep the base body, so a difference there can come from
  // nowhere else.
  for (const Case& c : {
           Case{"method", request("PUT", "/api/sales"), body},
           Case{"path", request("POST", "/api/sales/1"), body},
           Case{"query", request("POST", "/api/sales", {{"branchId", "2"}}), body},
           Case{"a value", request("POST", "/api/sales"),
                json::parse(R"({"clientSaleId":"s-1","items":[{"qty":2,"id":5}]})")},
           Case{"list order", request("POST", "/api/sales"),
                json::parse(R"({"clientSaleId":"s-1","items":[{"id":5},{"qty":1}]})")},
           Case{"no body", request("POST", "/api/sales"), json::object()},
       }) {
    // Names the case in a failure message, since the loop shares one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_NE(approval_request_hash(c.r, c.body), base);
  }
}

}  // namespace
}  // namespace verbix::backend
