#include "http/static_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace verbix::backend {
namespace {
namespace fs = std::filesystem;
using Kind = StaticLookup::Kind;

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class StaticFilesTest : public ::testing::Test {
 protected:
  StaticFilesTest() {
    root = dir / "ui";
    write_file(root / "index.html", "<!doctype html>");
    write_file(root / "assets" / "app.js", "js");
    write_file(root / "assets" / "font face.woff2", "font");
    write_file(dir / "secret.txt", "outside");
    fs::create_symlink(dir / "secret.txt", root / "assets" / "leak.txt");
  }
  verbix::test::TempDir dir;
  fs::path root;
};

TEST_F(StaticFilesTest, ServesFilesAndFallsBackForClientRoutes) {
  struct Case {
    const char* path;
    const char* file;  // relative to root
    bool fallback;
  };
  for (const Case& c :
       {Case{"/", "index.html", false}, Case{"/assets/app.js", "assets/app.js", false},
        Case{"/assets/font%20face.woff2", "assets/font face.woff2", false},
        Case{"/./assets//app.js", "assets/app.js", false},
        Case{"/orders/new/../app/../../assets/app.js", "assets/app.js", false},
        Case{"/sales", "index.html", true}, Case{"/orders/17/edit", "index.html", true},
        Case{"/assets", "index.html", true}}) {
    SCOPED_TRACE(c.path);
    StaticLookup lookup = resolve_static(root, c.path);
    ASSERT_EQ(lookup.kind, Kind::kFile);
    EXPECT_EQ(lookup.file, fs::canonical(root / c.file));
    EXPECT_EQ(lookup.fallback, c.fallback);
  }
}

TEST_F(StaticFilesTest, NeverLeavesTheRoot) {
  for (const char* path : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                           "/assets/%2E%2E%2F%2E%2E%2Fsecret.txt", "/..", "/assets/leak.txt",
                           "/%00", "relative", "/%zz"}) {
    SCOPED_TRACE(path);
    StaticLookup lookup = resolve_static(root, path);
    EXPECT_EQ(lookup.kind, Kind::kRefused);
  }
}

TEST_F(StaticFilesTest, MissingAssetsAreNotAnsweredWithTheIndex) {
  EXPECT_EQ(resolve_static(root, "/assets/missing.js").kind, Kind::kNotFound);
  EXPECT_EQ(resolve_static(root, "/favicon.ico").kind, Kind::kNotFound);
  fs::remove(root / "index.html");
  EXPECT_EQ(resolve_static(root, "/sales").kind, Kind::kNotFound);
  EXPECT_EQ(resolve_static(dir / "no-such-folder", "/").kind, Kind::kNotFound);
}

TEST_F(StaticFilesTest, ServeAnswersOnlyReads) {
  Request request;
  request.path = "/assets/app.js";
  for (const char* method : {"GET", "HEAD"}) {
    request.method = method;
    Response response = serve_static(root, request);
    EXPECT_EQ(response.status, 200);
    ASSERT_TRUE(response.file.has_value());
    EXPECT_EQ(*response.find_header("Content-Type"), "text/javascript; charset=utf-8");
  }
  request.method = "POST";
  Response refused = serve_static(root, request);
  EXPECT_EQ(refused.status, 405);
  EXPECT_FALSE(refused.file.has_value());
  request.method = "GET";
  request.path = "/../secret.txt";
  EXPECT_EQ(serve_static(root, request).status, 404);
}

TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("a/index.HTML"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("x.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("installer"), "application/octet-stream");
}

}  // namespace
}  // namespace verbix::backend
