#include "core/update/url_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <tuple>

namespace verbix::update {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
};
using CurlString = std::unique_ptr<char, CurlFree>;

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(u, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  CurlString owned(raw);
  return std::string(raw);
}

struct Parsed {
  UrlHandle handle;
  std::string scheme;
};

std::expected<Parsed, std::string> parse(std::string_view url) {
  UrlHandle u(curl_url());
  if (!u) return std::unexpected("out of memory");
  std::string text(url);
  if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
    return std::unexpected(curl_url_strerror(rc));
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "https"))
    return std::unexpected("unsupported scheme " + scheme.value_or(""));
  return Parsed{std::move(u), *scheme};
}

}  // namespace

std::expected<std::string, std::string> checked_url(std::string_view url) {
  auto p = parse(url);
  if (!p) return std::unexpected(p.error());
  auto full = part(p->handle.get(), CURLUPART_URL);
  if (!full) return std::unexpected("malformed address");
  return *full;
}

bool same_origin(std::string_view a, std::string_view b) {
  auto pa = parse(a), pb = parse(b);
  if (!pa || !pb) return false;
  auto key = [](CURLU* u) {
    auto host = part(u, CURLUPART_HOST);
    if (host)
      std::transform(host->begin(), host->end(), host->begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
    return std::make_tuple(part(u, CURLUPART_SCHEME), host,
                           part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT));
  };
  auto ka = key(pa->handle.get()), kb = key(pb->handle.get());
  return std::get<1>(ka).has_value() && ka == kb;
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace verbix::update
