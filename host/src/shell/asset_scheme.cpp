#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/assets/invoke_frame.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"
#include "shell/gtk_shell.h"

namespace verbix::shell {
namespace {

void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type,
             std::string body) {
  // The body moves to the heap and GBytes refers to it without copying. The free function deletes
  // the string when the last reference goes, which may be long after this function returns.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  gint64 length = static_cast<gint64>(g_bytes_get_size(bytes));
  // The stream holds its own reference, so ours can go; the length had to be read first.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Also as a header, so scripts reading the response see it.
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(config::kContentSecurityPolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respond_json(WebKitURISchemeRequest* request, int status, const json& body) {
  respond(request, status, "application/json", body.dump());
}

json failure(std::string_view message) {
  return json{{"ok", false}, {"error", std::string(message)}};
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> out;
  // A request without a body has no stream and gives an empty vector.
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  if (!body) return out;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(body.get(), chunk, sizeof chunk, nullptr, nullptr);
    // 0 marks the end of the stream and a negative count an error; both end the loop.
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

}  // namespace

void AssetScheme::install(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "app", on_request, this, nullptr);
}

void AssetScheme::on_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* scheme = static_cast<AssetScheme*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == nullptr) path = "/";
  if (auto name = assets::invoke_name(path))
    scheme->serve_invoke(request, std::move(*name));
  else
    scheme->serve_asset(request, path);
}

void AssetScheme::serve_asset(WebKitURISchemeRequest* request, const char* path) {
  // A path missing from the table is answered with 404, an entry that cannot be unpacked with 500
  // and the reason.
  const assets::AssetEntry* entry = assets::find_asset(table_, path);
  if (entry == nullptr) return respond(request, 404, "text/plain", "not found");
  auto data = assets::decompress(*entry);
  if (!data) return respond(request, 500, "text/plain", data.error());
  respond(request, 200, assets::content_type_for(entry->path), std::move(*data));
}

void AssetScheme::serve_invoke(WebKitURISchemeRequest* request, std::string name) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // The method may be null, which has to be ruled out before strcmp.
  if (method == nullptr || std::strcmp(method, "POST") != 0)
    return respond_json(request, 405, failure("the invoke path takes POST"));
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // The window is needed as well as the trust check, because its label becomes the call's
  // `caller`, the window the command acts for.
  auto window = view != nullptr ? shell_.window_of(view) : nullptr;
  if (!window || !shell_.trusted(view))
    return respond_json(request, 403, failure("this page may not call the host"));

  std::vector<std::uint8_t> body = read_body(request);
  auto frame = assets::parse_invoke_frame(body);
  if (!frame) return respond_json(request, 400, failure(frame.error()));
  // `bytes` points into `body`, so its position is kept as an offset, which stays meaningful after
  // the buffer moves into the call. In a 100-byte body whose attachment starts at byte 40, the
  // offset is 40 and 60 bytes follow.
  std::size_t offset = static_cast<std::size_t>(frame->bytes.data() - body.data());
  // An empty view need not point into the body, so the offset is set to the end: no attachment.
  if (frame->bytes.empty()) offset = body.size();
  Call call{.caller = window->label(),
            .name = std::move(name),
            .args = std::move(frame->args),
            .buffer = std::move(body),
            .attachment_offset = offset};
  // The retained request stays alive until the callback has answered it. A command that fails
  // still gets status 200 with "ok" false; the 4xx codes above are for requests refused before a
  // command runs.
  bridge_.run(std::move(call), [req = retain(request)](CommandResult r) {
    if (r)
      respond_json(req.get(), 200, json{{"ok", true}, {"value", std::move(*r)}});
    else
      respond_json(req.get(), 200, failure(r.error()));
  });
}

}  // namespace verbix::shell
