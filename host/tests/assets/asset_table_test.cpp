/*
 * Pins how a request path finds an embedded asset, how the asset is unpacked and which content
 * type it gets. The Table helper compresses path and content pairs with Brotli into sorted
 * entries, which find_asset searches and decompress turns back into the original bytes. A Table
 * owns the storage behind its entries, so it has to outlive every entry used from it.
 */
#include "core/assets/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace verbix::assets {
namespace {

// Builds a sorted table the way the packer does, from path/content pairs.
class Table {
 public:
  Table(std::initializer_list<std::pair<std::string, std::string>> list) {
    std::vector<std::pair<std::string, std::string>> files(list);
    std::sort(files.begin(), files.end());
    for (auto& [path, content] : files) {
      std::vector<std::uint8_t> z(BrotliEncoderMaxCompressedSize(content.size()) + 16);
      // Goes in as the capacity of the buffer and comes back as the compressed length, which is
      // why z is shrunk to it afterwards.
      std::size_t n = z.size();
      EXPECT_TRUE(BrotliEncoderCompress(
          5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
          reinterpret_cast<const std::uint8_t*>(content.data()), &n, z.data()));
      z.resize(n);
      paths_.push_back(path);
      data_.push_back(std::move(z));
      // Both lengths are stored: n for the compressed stream, content.size() for what it must
      // unpack to.
      entries_.push_back({paths_.back(), data_.back().data(), n, content.size()});
    }
  }
  AssetTable table() const { return entries_; }

 private:
  // A deque does not move its elements on push_back. In a vector, growth would move short strings,
  // whose characters lie inside the string object, and break views of them.
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::vector<AssetEntry> entries_;
};

TEST(AssetLookup, TriesExactThenHtmlThenIndexThenFallsBackToIndex) {
  // about and orders each exist in two forms, so the result shows which form is tried first.
  Table t{{"index.html", "root"},         {"about.html", "about page"},
          {"about", "bare about"},        {"orders/index.html", "orders"},
          {"orders.html", "orders page"}, {"settings/index.html", "settings"},
          {"assets/app.js", "js"}};
  struct Case {
    std::string request;
    std::string expected;
  } cases[] = {
      {"", "index.html"},
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/about", "about"},         // exact wins over ".html"
      {"/orders", "orders.html"},  // ".html" wins over "/index.html"
      {"/settings", "settings/index.html"},
      {"/settings/", "settings/index.html"},
      {"/sales/123", "index.html"},  // client-side route
      {"/assets/missing.js", "index.html"},
      {"/ASSETS/app.js", "index.html"},  // paths are case-sensitive
  };
  for (const auto& c : cases) {
    // The pointer is used after the temporary table is gone, so it must lead to the entries held
    // by t.
    const AssetEntry* e = find_asset(t.table(), c.request);
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_EQ(e->path, c.expected) << c.request;
  }
}

TEST(AssetLookup, NullWhenNothingMatchesAndNoIndex) {
  Table t{{"app.js", "x"}};
  EXPECT_EQ(find_asset(t.table(), "/missing"), nullptr);
  EXPECT_EQ(find_asset(t.table(), ""), nullptr);
  EXPECT_EQ(find_asset(AssetTable{}, "/index.html"), nullptr);
}

TEST(AssetLookup, DecompressesToTheOriginalBytes) {
  // The length of 14 covers both written NULs and the literal's own terminator; without it the
  // string would be empty, as its first byte is NUL.
  std::string binary("\x00\x01\xff\xfe binary \x00", 14);
  Table t{{"index.html", "<!doctype html>Привет"}, {"b.bin", binary}, {"empty.txt", ""}};
  EXPECT_EQ(decompress(*find_asset(t.table(), "/")).value(), "<!doctype html>Привет");
  EXPECT_EQ(decompress(*find_asset(t.table(), "/b.bin")).value(), binary);
  EXPECT_EQ(decompress(*find_asset(t.table(), "/empty.txt")).value(), "");
}

TEST(AssetLookup, DamagedEntryIsAnErrorNotGarbage) {
  Table t{{"index.html", "some page text"}};
  AssetEntry e = t.table()[0];
  // e is a copy, so the entry inside t keeps its correct size.
  e.size += 1;  // claims more than the stream holds
  EXPECT_FALSE(decompress(e).has_value());
  std::uint8_t junk[] = {0xde, 0xad, 0xbe, 0xef};
  EXPECT_FALSE(decompress({"x", junk, sizeof junk, 10}).has_value());
}

TEST(ContentType, ByExtension) {
  // The extension is what follows the last dot of the last path segment, in any letter case:
  // dir.v2/file has none, and for archive.tar.gz it is gz, which falls to the default type.
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"index.html", "text/html"},
      {"assets/app-1a2b.js", "text/javascript"},
      {"a/b.CSS", "text/css"},
      {"fonts/x.woff2", "font/woff2"},
      {"logo.svg", "image/svg+xml"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"video.mp4", "video/mp4"},
      {"README", "application/octet-stream"},
      {"dir.v2/file", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace verbix::assets
