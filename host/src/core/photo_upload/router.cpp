/*
 * Decides the answer to a request in two steps. answer_head() settles whatever method, path and
 * session already determine; respond() repeats that check, then parses the body and stores its
 * images in the session. Session access goes through with_session(), so the store's lock covers
 * both the lookup and the change.
 */
#include "core/photo_upload/router.h"

#include <exception>

#include "core/photo_upload/upload_page.h"
#include "core/photo_upload/upload_payload.h"

namespace verbix::photo_upload {
namespace {

Response server_state_unavailable() {
  return text_response(500, "Server state unavailable");
}

// The session id of an upload path, or nothing for any other path.
std::optional<std::string_view> session_id(std::string_view target) {
  if (!target.starts_with(kUploadPrefix)) return std::nullopt;
  // "/upload/abc" gives "abc", while "/upload/abc/x" is no upload path.
  std::string_view id = target.substr(kUploadPrefix.size());
  if (id.find('/') != std::string_view::npos) return std::nullopt;
  return id;
}

}  // namespace

std::variant<std::vector<std::string>, Response> images_from_body(std::string_view body) {
  auto images = read_upload_payload(body);
  if (!images) return text_response(400, "Invalid request");
  if (images->empty()) return text_response(400, "Invalid image");
  return std::move(*images);
}

std::optional<Response> answer_head(std::string_view method, std::string_view target,
                                    SessionStore& sessions) {
  // Answered before the path is examined, so a CORS preflight succeeds for any target.
  if (method == "OPTIONS") return text_response(204, "");
  auto id = session_id(target);
  if (!id) return text_response(404, "Not found");
  try {
    // Still empty after the callback only for a POST to a live session, which tells the caller to
    // go on to the body.
    std::optional<Response> out;
    bool live = sessions.with_session(*id, [&](std::vector<std::string>&) {
      if (method == "GET") {
        out = Response{
            .status = 200, .content_type = std::string(kHtmlType), .body = render_upload_page(*id)};
      } else if (method != "POST") {
        out = text_response(405, "Method not allowed");
      }
    });
    if (!live) return text_response(404, "Session not found");
    return out;
  } catch (const std::exception&) {
    return server_state_unavailable();
  }
}

Response respond(const Request& request, SessionStore& sessions) {
  // The session may have expired since the head was first answered, so the check runs again on the
  // complete request.
  if (auto early = answer_head(request.method, request.target, sessions)) return std::move(*early);

  // Parsed before the store is locked, so a large upload does not hold up the
  // till's own polling.
  auto upload = images_from_body(request.body);
  // Cannot be empty here: answer_head() has already returned 404 for a target without an id.
  std::string_view id = *session_id(request.target);
  try {
    Response out;
    bool live = sessions.with_session(id, [&](std::vector<std::string>& images) {
      if (auto* kept = std::get_if<std::vector<std::string>>(&upload)) {
        images = std::move(*kept);  // a later upload replaces an earlier one
        out = {.status = 200, .content_type = std::string(kJsonType), .body = R"({"ok":true})"};
      } else {
        // A bad body is reported only to a live session and leaves the images stored earlier
        // untouched.
        out = std::get<Response>(std::move(upload));
      }
    });
    // Expired while the body was on its way.
    if (!live) return text_response(404, "Session not found");
    return out;
  } catch (const std::exception&) {
    // An exception, from locking or allocation for instance, becomes a 500 instead of reaching the
    // caller.
    return server_state_unavailable();
  }
}

}  // namespace verbix::photo_upload
