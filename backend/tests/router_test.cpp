#include "http/router.h"

#include <gtest/gtest.h>

#include "api/services.h"
#include "support/temp_dir.h"

namespace verbix::backend {
namespace {

Handler tagged(int tag) {
  return [tag](const Request&, Services&) {
    Response response;
    response.status = tag;
    return response;
  };
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : db(store::Database::open(dir / "router.sqlite").value()), services{db, {}, {}} {
    router.add("GET", "/api/orders", tagged(1));
    router.add("POST", "/api/orders", tagged(2));
    router.add("GET", "/api/orders/{id}", tagged(3));
    router.add("PUT", "/api/orders/{id}/status", tagged(4));
    router.add("GET", "/api/orders/lookup", tagged(5));
  }
  // Status of the matched handler's answer, which identifies the route.
  int run(const Router::Match& match) {
    Request request;
    return (*match.handler)(request, services).status;
  }
  verbix::test::TempDir dir;
  store::Database db;
  Services services;
  Router router;
};

TEST_F(RouterTest, PicksTheRouteByMethodAndPath) {
  struct Case {
    const char* method;
    const char* path;
    int route;
  };
  for (const Case& c : {Case{"GET", "/api/orders", 1}, Case{"POST", "/api/orders", 2},
                        Case{"GET", "/api/orders/17", 3}, Case{"PUT", "/api/orders/17/status", 4},
                        Case{"GET", "/api/orders/lookup", 5}, Case{"GET", "/api/orders/look", 3}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Router::Match match = router.match(c.method, c.path);
    ASSERT_EQ(match.outcome, Router::Outcome::kFound);
    EXPECT_EQ(run(match), c.route);
  }
}

TEST_F(RouterTest, LiteralSegmentsWinWhateverTheOrder) {
  Router reversed;
  reversed.add("GET", "/api/x/{a}/{b}", tagged(1));
  reversed.add("GET", "/api/x/{a}/end", tagged(2));
  reversed.add("GET", "/api/x/start/{b}", tagged(3));
  Request request;
  auto route_of = [&](const char* path) {
    return (*reversed.match("GET", path).handler)(request, services).status;
  };
  EXPECT_EQ(route_of("/api/x/1/2"), 1);
  EXPECT_EQ(route_of("/api/x/1/end"), 2);
  EXPECT_EQ(route_of("/api/x/start/end"), 3);  // the earlier literal decides
}

TEST_F(RouterTest, PlaceholdersCaptureDecodedSegments) {
  Router::Match match = router.match("PUT", "/api/orders/local-%D0%B7%2F1/status");
  ASSERT_EQ(match.outcome, Router::Outcome::kFound);
  EXPECT_EQ(match.params.at("id"), "local-з/1");
}

TEST_F(RouterTest, UnknownPathsAreNotFound) {
  for (const char* path : {"/api/order", "/api/orders/1/status/x", "/api/orders//status",
                           "/api/orders/%ZZ", "/api", "", "api/orders", "/api/orders/%00"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(router.match("GET", path).outcome, Router::Outcome::kNotFound);
  }
}

TEST_F(RouterTest, WrongMethodListsTheAllowedOnes) {
  Router::Match match = router.match("DELETE", "/api/orders");
  EXPECT_EQ(match.outcome, Router::Outcome::kMethodNotAllowed);
  EXPECT_EQ(match.allow, "GET, POST");
  EXPECT_EQ(match.handler, nullptr);
  EXPECT_EQ(router.match("GET", "/api/orders/5/status").allow, "PUT");
}

}  // namespace
}  // namespace verbix::backend
