/*
 * Turns the page's input record into an ApiRequest and passes it to the ApiClient. The fields are
 * read before admission, so an argument of the wrong type is reported ahead of a refused URL or
 * method. register_commands makes the call known under its name.
 */
#include "core/api_bridge/commands.h"

#include "core/api_bridge/admission.h"

namespace verbix::api_bridge {
namespace {

// The page's header object as name/value pairs in its order; a value that is
// not a string fails the call with the reader's message.
std::expected<HeaderList, std::string> read_headers(const ArgReader& input) {
  HeaderList out;
  VERBIX_TRY(auto headers, input.optional_record("headers"));
  if (!headers) return out;
  for (const auto& [name, value] : headers->value().items()) {
    VERBIX_TRY(std::string text, headers->required<std::string>(name));
    out.emplace_back(name, std::move(text));
  }
  return out;
}

}  // namespace

CommandResult api_request(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(ArgReader input, args.record("input"));
  VERBIX_TRY(std::string url_text, input.required<std::string>("url"));
  VERBIX_TRY(std::optional<std::string> method_text, input.optional<std::string>("method"));
  VERBIX_TRY(HeaderList headers, read_headers(input));
  VERBIX_TRY(std::optional<std::string> body, input.optional<std::string>("body"));

  VERBIX_TRY(Url url, admit_url(url_text));
  VERBIX_TRY(std::string method, admit_method(method_text));
  // The URL is rebuilt from its parsed parts, so what is sent is what was admitted, not the page's
  // own spelling.
  ApiRequest request{.method = std::move(method),
                     .url = url.request_url(),
                     .headers = filter_request_headers(headers),
                     .body = std::move(body)};
  // admit_method has upper-cased the name, so a body given with "get" is dropped too.
  if (request.method == "GET") request.body.reset();
  return ctx.state.get<ApiClient>().send(request);
}

void register_commands(CommandTable& table) {
  table.add({"api_request", Execution::kAsync, api_request});
}

}  // namespace verbix::api_bridge
