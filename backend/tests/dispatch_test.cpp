// One request through CORS, the route table and the error answers, without sockets.
#include "http/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "api/services.h"
#include "http/responses.h"
#include "support/temp_dir.h"

namespace verbix::backend {
namespace {

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : db(store::Database::open(dir / "shop.sqlite").value()), services{db, {}, {}} {
    router.add("POST", "/api/echo",
               [](const Request& request, Services&) { return json_response(request.body_json); });
    router.add("GET", "/api/boom", [](const Request&, Services&) -> Response {
      throw std::runtime_error("secret detail");
    });
    site = Site{&router, &services, {}};
  }

  Response send(std::string method, std::string path, std::string body = {},
                std::map<std::string, std::string> headers = {}) {
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.headers = std::move(headers);
    return dispatch(site, request);
  }

  static json body(const Response& response) { return json::parse(response.body); }

  verbix::test::TempDir dir;
  store::Database db;
  Services services;
  Router router;
  Site site;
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
       }) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
    Response response = send(c.method, c.path, c.body);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(*response.find_header("Content-Type"), kJsonContentType);
    EXPECT_EQ(body(response), json({{"error", c.error}, {"code", c.code}}));
  }
  EXPECT_EQ(*send("GET", "/api/echo").find_header("Allow"), "POST");
  EXPECT_EQ(send("GET", "/api/boom").body.find("secret"), std::string::npos);
}

TEST_F(DispatchTest, JsonBodiesReachTheHandlerParsed) {
  EXPECT_EQ(body(send("POST", "/api/echo", R"({"qty": 2, "name": "роза"})")),
            json({{"qty", 2}, {"name", "роза"}}));
  EXPECT_EQ(body(send("POST", "/api/echo")), json::object());
}

TEST_F(DispatchTest, CorsReflectsAllowedOriginsOnly) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  for (const Case& c :
       {Case{"http://localhost:5173", true}, Case{"https://shop.example", true},
        Case{"http://[::1]:8080", true}, Case{"app://localhost", true}, Case{"app://evil", false},
        Case{"null", false}, Case{"file://", false}, Case{"http://", false},
        Case{"http://a.example/path", false}, Case{"http://a b", false}}) {
    SCOPED_TRACE(c.origin);
    Response response = send("GET", "/api/nothing", "", {{"origin", c.origin}});
    const std::string* allow = response.find_header("Access-Control-Allow-Origin");
    if (c.allowed) {
      ASSERT_NE(allow, nullptr);
      EXPECT_EQ(*allow, c.origin);
      EXPECT_EQ(*response.find_header("Access-Control-Allow-Credentials"), "true");
    } else {
      EXPECT_EQ(allow, nullptr);
    }
  }
}

TEST_F(DispatchTest, PreflightAnswers204WithMethodsAndHeaders) {
  Response response = send("OPTIONS", "/api/anything", "",
                           {{"origin", "http://localhost:5173"},
                            {"access-control-request-method", "DELETE"},
                            {"access-control-request-headers", "authorization,content-type"}});
  EXPECT_EQ(response.status, 204);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(*response.find_header("Access-Control-Allow-Origin"), "http://localhost:5173");
  const std::string& methods = *response.find_header("Access-Control-Allow-Methods");
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
    EXPECT_NE(methods.find(method), std::string::npos) << method;
  }
  const std::string& headers = *response.find_header("Access-Control-Allow-Headers");
  for (const char* header : {"authorization", "content-type", "accept", "x-admin-approval-token",
                             "x-verbix-admin-approval"}) {
    EXPECT_NE(headers.find(header), std::string::npos) << header;
  }
}

}  // namespace
}  // namespace verbix::backend
