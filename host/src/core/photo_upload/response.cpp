/*
 * Builds plain-text responses and turns any response into the exact bytes to send, with its length
 * computed from the body.
 */
#include "core/photo_upload/response.h"

namespace verbix::photo_upload {
namespace {

// A status not listed gets the phrase for 500, so a new one needs its own case.
std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    default: return "Internal Server Error";
  }
}

}  // namespace

Response text_response(int status, std::string body) {
  return {.status = status, .content_type = std::string(kTextType), .body = std::move(body)};
}

std::string serialize(const Response& r) {
  std::string out =
      "HTTP/1.1 " + std::to_string(r.status) + " " + std::string(reason_phrase(r.status)) + "\r\n";
  out += "Content-Type: " + r.content_type + "\r\n";
  // Counts bytes, not characters, so UTF-8 text is announced correctly: a two-letter Cyrillic body
  // gives 4.
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out +=
      "Access-Control-Allow-Origin: *\r\n"
      "Access-Control-Allow-Headers: content-type\r\n"
      "Access-Control-Allow-Methods: GET,POST,OPTIONS\r\n"
      "Connection: close\r\n"
      "\r\n";
  out += r.body;
  return out;
}

}  // namespace verbix::photo_upload
