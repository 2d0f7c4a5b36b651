#include "core/photo_upload/router.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/photo_upload/upload_page.h"

namespace verbix::photo_upload {
namespace {

Response invalid_request() {
  return text_response(400, "Invalid request");
}

bool is_image_data_url(const std::string& s) {
  return s.starts_with("data:image/") && s.find(',') != std::string::npos;
}

}  // namespace

std::variant<std::vector<std::string>, Response> images_from_body(std::string_view body) {
  auto payload = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (payload.is_discarded() || !payload.is_object()) return invalid_request();

  std::optional<std::vector<std::string>> candidates;
  if (auto it = payload.find("imageDataUrls"); it != payload.end() && !it->is_null()) {
    if (!it->is_array()) return invalid_request();
    candidates.emplace();
    for (auto& item : *it) {
      if (!item.is_string()) return invalid_request();
      candidates->push_back(std::move(item.get_ref<std::string&>()));
    }
  }
  if (auto it = payload.find("imageDataUrl"); it != payload.end() && !it->is_null()) {
    if (!it->is_string()) return invalid_request();
    if (!candidates) candidates.emplace(1, std::move(it->get_ref<std::string&>()));
  }

  std::vector<std::string> kept;
  if (candidates) {
    for (auto& c : *candidates) {
      if (kept.size() == kMaxImages) break;
      if (is_image_data_url(c)) kept.push_back(std::move(c));
    }
  }
  if (kept.empty()) return text_response(400, "Invalid image");
  return kept;
}

Response respond(const Request& request, SessionStore& sessions) {
  if (request.method == "OPTIONS") return text_response(204, "");
  std::string_view target = request.target;
  if (!target.starts_with(kUploadPrefix)) return text_response(404, "Not found");
  std::string_view id = target.substr(kUploadPrefix.size());
  if (id.find('/') != std::string_view::npos) return text_response(404, "Not found");

  bool is_get = request.method == "GET", is_post = request.method == "POST";
  // The body is read before the store is locked, so a large upload does not
  // hold up the till's own polling.
  std::variant<std::vector<std::string>, Response> upload;
  if (is_post) upload = images_from_body(request.body);

  try {
    Response out;
    bool live = sessions.with_session(id, [&](std::vector<std::string>& images) {
      if (is_get) {
        out = {
            .status = 200, .content_type = std::string(kHtmlType), .body = render_upload_page(id)};
      } else if (is_post) {
        if (auto* kept = std::get_if<std::vector<std::string>>(&upload)) {
          images = std::move(*kept);  // a later upload replaces an earlier one
          out = {.status = 200, .content_type = std::string(kJsonType), .body = R"({"ok":true})"};
        } else {
          out = std::get<Response>(std::move(upload));
        }
      } else {
        out = text_response(405, "Method not allowed");
      }
    });
    if (!live) return text_response(404, "Session not found");
    return out;
  } catch (const std::exception&) {
    return text_response(500, "Server state unavailable");
  }
}

}  // namespace verbix::photo_upload
