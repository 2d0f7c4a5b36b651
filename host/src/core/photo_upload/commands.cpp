/*
 * Runs an upload session from the command side: start makes sure the server is up, registers a
 * fresh id and returns the URL that carries it, and consume later trades that id for the images.
 * Both share the PhotoUploadState installed in the managed state.
 */
#include "core/photo_upload/commands.h"

#include <exception>

#include "common/text.h"
#include "common/uuid.h"
#include "core/photo_upload/photo_upload_state.h"

namespace verbix::photo_upload {
namespace {

CommandResult start(const ArgReader&, CommandContext& ctx) {
  auto& uploads = ctx.state.get<PhotoUploadState>();
  // Host and port are settled before the session is created, so a failure in either leaves no
  // session behind.
  VERBIX_TRY(std::string host, advertised_host(uploads.options().lan_probe_address));
  VERBIX_TRY(std::uint16_t port, uploads.ensure_server());
  // A random UUID: the only thing guarding an upload.
  std::string id = new_uuid_v4();
  try {
    uploads.sessions().create(id);
  } catch (const std::exception&) {
    return std::unexpected(std::string(kStoreUnavailableError));
  }
  std::string url = "http://" + host + ":" + std::to_string(port) + "/upload/" + id;
  return json{{"id", id}, {"url", url}};
}

CommandResult consume(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(std::string session_id, args.required<std::string>("sessionId"));
  std::optional<std::vector<std::string>> images;
  try {
    images = ctx.state.get<PhotoUploadState>().sessions().consume(trim(session_id));
  } catch (const std::exception&) {
    return std::unexpected(std::string(kStoreUnavailableError));
  }
  // No result is a null reply, not an error. A result must hold at least one image, because
  // front() needs one.
  if (!images) return json(nullptr);
  return json{{"imageDataUrl", images->front()}, {"imageDataUrls", *images}};
}

}  // namespace

void register_commands(CommandTable& table) {
  table.add({"photo_upload_start", Execution::kInOrder, start});
  table.add({"photo_upload_consume", Execution::kInOrder, consume});
}

}  // namespace verbix::photo_upload
