// One request through the route's rules, CORS and the error answers, without sockets.
#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "http/responses.h"
#include "store/migrations.h"
#include "support/temp_dir.h"

namespace verbix::backend {
namespace {

// Holds a small router and a migrated store, and passes requests through the dispatch functions by
// direct calls. Tests may add routes before sending.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : db(dir / "shop.sqlite", store::Mode::kWriter) {
    // The store gets the shop's schema before the first request, so the one query that fails on a
    // missing table does so by design.
    EXPECT_TRUE(store::migrate(db, store::shop_migrations()).has_value());
    router.post("/api/echo", [](Call& call) -> Outcome { return Reply(call.body.value()); },
                {.auth = Auth::kNone});
    router.get("/api/boom", [](Call&) -> Outcome { throw std::runtime_error("secret detail"); },
               {.auth = Auth::kNone});
    // Fails inside the store layer rather than in the handler's own code, to show that both kinds
    // of exception end in the same answer.
    router.get("/api/store-boom",
               [](Call& call) -> Outcome {
                 call.db().query("SELECT * FROM no_such_table").next();
                 return Reply(json::object());
               },
               {.auth = Auth::kNone});
    // The platform keeps pointers to the fixture's own members, so a route added later in a test
    // is seen without rebuilding it.
    platform = Platform{.router = &router, .services = &services};
  }

  // Plays the server's part: match, then execute or answer_unrouted, then finish. finish runs on
  // both paths, so the tests look at a response as it would be sent.
  Response send(std::string method, std::string path, std::string body = {},
                std::map<std::string, std::string> headers = {}) {
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.headers = std::move(headers);
    Router::Match match = router.match(request.method, request.path);
    Response response;
    // OPTIONS goes to answer_unrouted even if the path has a route, and so does a known path with
    // the wrong method.
    if (request.method != "OPTIONS" && match.outcome == Router::Outcome::kFound) {
      // Path parameters come from the match and must be in the request before the handler runs.
      request.params = match.params;
      response = execute(platform, *match.route, request, &db);
    } else {
      response = answer_unrouted(platform, request, match);
    }
    finish(request, response);
    return response;
  }

  static json body(const Response& response) { return json::parse(response.body); }

  verbix::test::TempDir dir;
  store::Db db;
  Services services;
  Router router;
  Platform platform;
};

TEST_F(DispatchTest, ErrorsAreJsonWithACode) {
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* code;
    const char* error;
  };
  // Covers unknown paths, a known path with the wrong method, broken JSON, valid JSON that is not
  // an object, and two handlers that throw.
  for (const Case& c : {
           Case{"GET", "/api/nothing", "", 404, "NOT_FOUND", "Не найдено"},
           Case{"GET", "/not-api-and-no-ui", "", 404, "NOT_FOUND", "Не найдено"},
           Case{"GET", "/api/echo", "", 405, "METHOD_NOT_ALLOWED", "Метод не поддерживается"},
           Case{"POST", "/api/echo", "{\"a\":", 400, "BAD_JSON",
                "Некорректный JSON в теле запроса"},
           Case{"POST", "/api/echo", "not json", 400, "BAD_JSON",
                "Некорректный JSON в теле запроса"},
           Case{"POST", "/api/echo", "[1, 2]", 400, "BAD_JSON",
                "Тело запроса должно быть JSON-объектом"},
           Case{"POST", "/api/echo", "\"text\"", 400, "BAD_JSON",
                "Тело запроса должно быть JSON-объектом"},
           Case{"GET", "/api/boom", "", 500, "INTERNAL", "Внутренняя ошибка сервера"},
           Case{"GET", "/api/store-boom", "", 500, "INTERNAL", "Внутренняя ошибка сервера"},
       }) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
    Response response = send(c.method, c.path, c.body);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(*response.find_header("Content-Type"), kJsonContentType);
    // Compares the whole object, so an extra field, such as the text of an exception, fails the
    // test as well.
    EXPECT_EQ(body(response), json({{"error", c.error}, {"code", c.code}}));
  }
  // A 405 must also say which method the path does take.
  EXPECT_EQ(*send("GET", "/api/echo").find_header("Allow"), "POST");
  // The handler threw "secret detail"; that text must not reach the client.
  EXPECT_EQ(send("GET", "/api/boom").body.find("secret"), std::string::npos);
}

// Only writes can be approved (the token is used up in the write's transaction),
// so approval on a read route must fail loudly rather than guard nothing.
TEST_F(DispatchTest, ApprovalOnAReadRouteIsRefusedAsAProgrammingError) {
  // Registering the route succeeds; the refusal comes when a request reaches it, as a 500 in place
  // of the handler's answer.
  router.get("/api/guarded",
             [](Call&) -> Outcome {
               return Reply(json{{"secret", 1}});
             },
             {.auth = Auth::kNone, .approval = {"pos.sales.refund"}});
  Response response = send("GET", "/api/guarded");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(body(response)["code"], "INTERNAL");
}

TEST_F(DispatchTest, JsonBodiesReachTheHandlerParsed) {
  EXPECT_EQ(body(send("POST", "/api/echo", R"({"qty": 2, "name": "роза"})")),
            json({{"qty", 2}, {"name", "роза"}}));
  // A request without a body counts as an empty object, not as broken JSON, so the handler can
  // read fields from it.
  EXPECT_EQ(body(send("POST", "/api/echo")), json::object());
}

TEST_F(DispatchTest, BodiesOfManyTinyValuesAreRefusedBeforeATreeIsBuilt) {
  // 100 nested arrays: a short text that is refused for its depth, not its length.
  std::string deep = std::string(100, '[') + std::string(100, ']');
  // Reserves three characters for each of 200,000 elements, which the loop then overwrites in
  // place. The opening text is 6 characters long, so element 0 is " {}" at 6 and element 1 is
  // ",{}" at 9. The result is valid JSON of about 600 KB, refused for its number of values.
  std::string wide = "{\"a\":[" + std::string(200'000 * 3, ' ') + "]}";
  for (std::size_t i = 0; i < 200'000; ++i) wide.replace(6 + i * 3, 3, i ? ",{}" : " {}");
  for (const std::string& text : {"{\"a\":" + deep + "}", wide}) {
    Response response = send("POST", "/api/echo", text);
    // 413 rather than 400: the JSON itself is well formed.
    EXPECT_EQ(response.status, 413);
    EXPECT_EQ(body(response)["code"], "PAYLOAD_TOO_COMPLEX");
  }
}

TEST_F(DispatchTest, CorsReflectsAllowedOriginsOnlyAndNeverAllowsCredentials) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  // The refused ones include a foreign app host, the literal "null", schemes with no host, and an
  // origin with a path or a space in it.
  for (const Case& c :
       {Case{"http://localhost:5173", true}, Case{"https://shop.example", true},
        Case{"http://[::1]:8080", true}, Case{"app://localhost", true}, Case{"app://evil", false},
        Case{"null", false}, Case{"file://", false}, Case{"http://", false},
        Case{"http://a.example/path", false}, Case{"http://a b", false}}) {
    SCOPED_TRACE(c.origin);
    // The path has no route, so this also shows that an error answer carries the CORS header;
    // without it a browser would hide the error from the page.
    Response response = send("GET", "/api/nothing", "", {{"origin", c.origin}});
    const std::string* allow = response.find_header("Access-Control-Allow-Origin");
    if (c.allowed) {
      // Stops here if the header is absent, because the next line dereferences the pointer.
      ASSERT_NE(allow, nullptr);
      EXPECT_EQ(*allow, c.origin);
    } else {
      EXPECT_EQ(allow, nullptr);
    }
    // Checked for allowed and refused origins alike: reflecting an origin and also allowing
    // credentials would let pages there send the user's cookies.
    EXPECT_EQ(response.find_header("Access-Control-Allow-Credentials"), nullptr);
  }
}

TEST_F(DispatchTest, PreflightAnswers204WithMethodsAndHeaders) {
  // No route exists for this path, so the preflight must be answered without looking for one.
  Response response = send("OPTIONS", "/api/anything", "",
                           {{"origin", "http://localhost:5173"},
                            {"access-control-request-method", "DELETE"},
                            {"access-control-request-headers", "authorization,content-type"}});
  EXPECT_EQ(response.status, 204);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(*response.find_header("Access-Control-Allow-Origin"), "http://localhost:5173");
  const std::string& methods = *response.find_header("Access-Control-Allow-Methods");
  // The request asked about DELETE alone, yet the answer must list all six methods.
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
    EXPECT_NE(methods.find(method), std::string::npos) << method;
  }
  const std::string& headers = *response.find_header("Access-Control-Allow-Headers");
  // Two of these were not in the request, so simply echoing the requested headers back would fail.
  for (const char* header :
       {"authorization", "content-type", "accept", "x-verbix-admin-approval"}) {
    EXPECT_NE(headers.find(header), std::string::npos) << header;
  }
}

}  // namespace
}  // namespace verbix::backend
