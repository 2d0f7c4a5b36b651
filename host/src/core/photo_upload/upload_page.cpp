/*
 * Fills the session id into the page compiled into the binary: a single left-to-right pass copies
 * the text between placeholders and appends the id exactly as given, so inserted text is not
 * scanned again.
 */
#include "core/photo_upload/upload_page.h"

namespace verbix::photo_upload {
namespace {

// Generated at build time from upload_page.html.
constexpr std::string_view kPage =
#include "upload_page.inc"
    ;

}  // namespace

std::string render_upload_page(std::string_view session_id) {
  std::string out;
  out.reserve(kPage.size() + session_id.size());
  std::size_t from = 0;
  for (std::size_t at; (at = kPage.find(kSessionPlaceholder, from)) != std::string_view::npos;
       from = at + kSessionPlaceholder.size()) {
    out.append(kPage.substr(from, at - from));
    out.append(session_id);
  }
  out.append(kPage.substr(from));
  return out;
}

}  // namespace verbix::photo_upload
