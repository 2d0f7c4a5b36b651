/*
 * Registers small tables of routes and checks which one a method and path lead to, what the
 * placeholders capture and which registrations are refused. Each handler answers with its own
 * number as the status, so a test finds the matched route by running its handler and comparing
 * that number. The fixture is built anew for each test, so routes added in one are not seen in
 * another. A match must be found before its handler is run.
 */
#include "platform/router.h"

#include <gtest/gtest.h>

#include "platform/services.h"

namespace verbix::backend {
namespace {

// A handler whose answer's status identifies the route.
JsonHandler tagged(int tag) {
  return [tag](Call&) -> Outcome {
    Reply reply(json::object());
    reply.status = tag;
    return reply;
  };
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    router.get("/api/orders", tagged(1));
    router.post("/api/orders", tagged(2));
    router.get("/api/orders/{id}", tagged(3));
    router.put("/api/orders/{id}/status", tagged(4));
    router.get("/api/orders/lookup", tagged(5));
  }
  // The handler is called through the matched route, which is null when the method is not allowed,
  // so this is only for matches that were found. The empty request and services are enough because
  // the tagged handlers ignore their call.
  int run(const Router::Match& match) {
    Request request;
    Services services;
    Call call(request, json::object(), std::nullopt, {}, nullptr, services, nullptr);
    return match.route->handler(call)->status;
  }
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
    // Stops the test before run would follow a route that is not there.
    ASSERT_EQ(match.outcome, Router::Outcome::kFound);
    EXPECT_EQ(run(match), c.route);
  }
}

TEST_F(RouterTest, LiteralSegmentsWinWhateverTheOrder) {
  // The most general route is registered first, so taking the first fit would give 1 for every
  // path. "/api/x/start/end" fits all three, and route 3 wins because its literal "start" stands
  // before the "end" of route 2.
  Router reversed;
  reversed.get("/api/x/{a}/{b}", tagged(1));
  reversed.get("/api/x/{a}/end", tagged(2));
  reversed.get("/api/x/start/{b}", tagged(3));
  auto route_of = [&](const char* path) { return run(reversed.match("GET", path)); };
  EXPECT_EQ(route_of("/api/x/1/2"), 1);
  EXPECT_EQ(route_of("/api/x/1/end"), 2);
  EXPECT_EQ(route_of("/api/x/start/end"), 3);  // the earlier literal decides
}

TEST_F(RouterTest, PlaceholdersCaptureDecodedSegments) {
  // The path is split before it is decoded. %2F therefore becomes a slash inside the id and does
  // not start a new segment.
  Router::Match match = router.match("PUT", "/api/orders/local-%D0%B7%2F1/status");
  ASSERT_EQ(match.outcome, Router::Outcome::kFound);
  EXPECT_EQ(match.params.at("id"), "local-з/1");
}

TEST_F(RouterTest, UnknownPathsAreNotFound) {
  // Besides unknown paths, this covers an empty segment, which does not fill a placeholder, an
  // escape that is not hexadecimal, and an encoded zero byte.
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
  EXPECT_EQ(match.route, nullptr);
  EXPECT_EQ(router.match("GET", "/api/orders/5/status").allow, "PUT");
}

TEST(RouterRules, WorkDefaultsByMethodAndRulesThatCannotHoldAreRefused) {
  Router router;
  router.get("/api/a", tagged(1));
  router.post("/api/a", tagged(2));
  // Inline work is accepted here because the route asks for no authentication. The last check
  // below leaves the default in place and is refused.
  router.get("/api/b", tagged(3), {.auth = Auth::kNone, .work = Work::kInline});
  EXPECT_EQ(Router::work_of(*router.match("GET", "/api/a").route), Work::kRead);
  EXPECT_EQ(Router::work_of(*router.match("POST", "/api/a").route), Work::kWrite);
  EXPECT_EQ(Router::work_of(*router.match("GET", "/api/b").route), Work::kInline);
  // A key only means something where the write helper runs; a session needs the store.
  EXPECT_THROW(router.get("/api/c", tagged(4), {.key = "clientSaleId"}), std::invalid_argument);
  EXPECT_THROW(router.get("/api/d", tagged(5), {.work = Work::kInline}), std::invalid_argument);
}

}  // namespace
}  // namespace verbix::backend
