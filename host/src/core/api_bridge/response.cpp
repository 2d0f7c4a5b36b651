/*
 * Turns a raw HTTP response into the JSON record for the page. api_result finds the content type,
 * takes the charset from it, decodes the body with that and adds the filtered headers, while
 * status_text supplies the phrase from a fixed table. An error status is an ordinary result here,
 * with ok set to false.
 */
#include "core/api_bridge/response.h"

#include <strings.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/api_bridge/charset.h"

namespace verbix::api_bridge {

namespace {

// Reason phrases by status, sorted.
constexpr std::pair<long, std::string_view> kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

// Binary search, so kReasons must stay in ascending order of status when entries are added. The
// returned view points at a string literal and stays valid for the whole run.
std::string_view status_text(long status) {
  auto it = std::lower_bound(std::begin(kReasons), std::end(kReasons), status,
                             [](const auto& entry, long s) { return entry.first < s; });
  // lower_bound gives the first entry not below the status: 306 lands on 307 and yields an empty
  // view, 599 lands on the end, which must be tested before it is read.
  return it != std::end(kReasons) && it->first == status ? it->second : std::string_view();
}

json api_result(const RawResponse& response) {
  // With a repeated header the last value wins; with none this stays empty and the body is read as
  // UTF-8 unless a byte-order mark says otherwise.
  std::string content_type;
  for (const auto& [name, value] : response.headers)
    if (strcasecmp(name.c_str(), "content-type") == 0) content_type = value;
  // Built key by key: an initializer list would copy the body once more.
  json result = json::object();
  result.get_ref<json::object_t&>().reserve(5);
  result["ok"] = response.status >= 200 && response.status <= 299;
  result["status"] = response.status;
  result["statusText"] = status_text(response.status);
  // decode_body gives valid UTF-8 whatever the bytes, which a JSON string needs to be serialised.
  result["body"] = decode_body(response.body, charset_of(content_type));
  result["headers"] = response_headers(response.headers);
  return result;
}

}  // namespace verbix::api_bridge
