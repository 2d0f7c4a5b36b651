/*
 * Runs the update check and the install as exclusive runs over one status record. Each run claims
 * the busy flag, builds a client with the current session's token, fetches the manifest and
 * reports its steps through publish. An install goes on to download, verify, secure the local data
 * and replace the program file, in that order, and the first failure ends it with an error state.
 * Callers get a snapshot of the status, while pages receive the same record as events.
 */
#include "core/update/manager.h"

#include <algorithm>
#include <cmath>

#include "core/update/installer.h"
#include "core/update/local_data.h"
#include "core/update/session_token.h"

namespace verbix::update {
namespace {

// Clears the busy flag however the run ends.
class BusyRelease {
 public:
  // Must be built only after try_begin has succeeded; otherwise its destructor would clear the
  // flag of another run.
  explicit BusyRelease(std::atomic<bool>& busy) : busy_(busy) {}
  ~BusyRelease() { busy_.store(false); }
  BusyRelease(const BusyRelease&) = delete;
  BusyRelease& operator=(const BusyRelease&) = delete;

 private:
  std::atomic<bool>& busy_;
};

int percent_of(std::uint64_t received, std::int64_t length) {
  // The length must be above zero, which the download callback ensures. 1 byte of 3 gives 33, and
  // receiving more than the announced length is held at 100.
  double p = std::round(static_cast<double>(received) / static_cast<double>(length) * 100.0);
  return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

}  // namespace

UpdateManager::UpdateManager(UpdateConfig config) : config_(std::move(config)) {
  // Reads the member, because the parameter has already been moved from.
  status_.current_version = config_.current_version;
}

AppUpdateStatus UpdateManager::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void UpdateManager::publish(const CommandContext& ctx,
                            const std::function<void(AppUpdateStatus&)>& change) {
  AppUpdateStatus copy;
  {
    std::lock_guard lock(mutex_);
    change(status_);
    // The copy is taken under the same lock as the change, so the event shows exactly this change.
    // Emitting after the lock is released means a listener calling status() does not wait on this
    // mutex.
    copy = status_;
  }
  ctx.emit_all(kStatusEvent, to_json(copy));
}

void UpdateManager::publish_error(const CommandContext& ctx, const std::string& text) {
  publish(ctx, [&](AppUpdateStatus& s) {
    s.state = state::kError;
    s.message = text;
  });
}

bool UpdateManager::try_begin(const CommandContext& ctx) {
  bool expected = false;
  if (busy_.compare_exchange_strong(expected, true)) return true;
  // Only the message changes, so the state and percentage of the run in progress stay visible.
  publish(ctx, [](AppUpdateStatus& s) { s.message = std::string(message::kBusy); });
  return false;
}

std::expected<UpdateClient, std::string> UpdateManager::client_for(
    const CommandContext& ctx) const {
  // Read anew for each run, so a cashier who signs in after a refusal can simply try again.
  auto token = session_token(ctx.data_dir, ctx.config_dir);
  if (!token) return std::unexpected(token.error());
  return UpdateClient::create(config_, std::move(*token), http_);
}

AppUpdateStatus UpdateManager::check(const CommandContext& ctx) {
  // Returns before BusyRelease exists, leaving the flag with the run that owns it.
  if (!try_begin(ctx)) return status();
  BusyRelease release(busy_);
  publish(ctx, [](AppUpdateStatus& s) {
    s.state = state::kChecking;
    s.message = std::string(message::kChecking);
  });
  auto client = client_for(ctx);
  if (!client) {
    publish_error(ctx, client.error());
    return status();
  }
  auto manifest = client->fetch_manifest();
  const std::string now = unix_seconds_now();
  if (!manifest) {
    publish(ctx, [&](AppUpdateStatus& s) {
      s.state = state::kError;
      // A failed manifest request still records the time of the check; a failure to build the
      // client does not.
      s.checked_at = now;
      s.message = manifest.error();
    });
  } else if (!*manifest) {
    publish(ctx, [&](AppUpdateStatus& s) {
      s.state = state::kIdle;
      // Clears what an earlier run may have left, so an idle status carries no version or
      // percentage.
      s.update_version.reset();
      s.download_percent.reset();
      s.checked_at = now;
      s.message = std::string(message::kNone);
    });
  } else {
    publish(ctx, [&](AppUpdateStatus& s) {
      s.state = state::kAvailable;
      s.update_version = (*manifest)->version;
      s.checked_at = now;
      s.message = std::string(message::kFound);
    });
  }
  return status();
}

AppUpdateStatus UpdateManager::install(const CommandContext& ctx) {
  if (!try_begin(ctx)) return status();
  BusyRelease release(busy_);
  run_install(ctx);
  return status();
}

void UpdateManager::run_install(const CommandContext& ctx) {
  auto client = client_for(ctx);
  if (!client) return publish_error(ctx, client.error());
  // The manifest is fetched again instead of relying on an earlier check, so install works without
  // one and acts on the current offer.
  auto manifest = client->fetch_manifest();
  if (!manifest) return publish_error(ctx, manifest.error());
  if (!*manifest) {
    return publish(ctx, [](AppUpdateStatus& s) {
      s.state = state::kIdle;
      s.update_version.reset();
      s.message = std::string(message::kNone);
    });
  }
  const Manifest& offer = **manifest;
  publish(ctx, [&](AppUpdateStatus& s) {
    s.state = state::kDownloading;
    s.update_version = offer.version;
    s.download_percent = 0;
    s.message = std::string(message::kDownloading);
  });

  auto installer = client->download(offer, [&](std::uint64_t received, std::int64_t length) {
    // Without a known length there is nothing to divide by, so the percentage stays at 0 until
    // verification sets it to 100.
    if (length <= 0) return;
    int percent = percent_of(received, length);
    publish(ctx, [&](AppUpdateStatus& s) { s.download_percent = percent; });
  });
  if (!installer) return publish_error(ctx, installer.error());
  // Nothing is written over the program before this passes; the bytes verified here are the same
  // buffer that replace_executable receives.
  if (auto ok = client->verify(offer, *installer); !ok) return publish_error(ctx, ok.error());
  publish(ctx, [](AppUpdateStatus& s) {
    s.state = state::kReady;
    s.download_percent = 100;
    s.message = std::string(message::kVerified);
  });

  if (auto secured = secure_local_data(ctx.data_dir); !secured)
    return publish_error(ctx, message::data_not_saved(secured.error()));
  publish(ctx, [](AppUpdateStatus& s) {
    s.state = state::kInstalling;
    s.download_percent = 100;
    s.message = std::string(message::kInstalling);
  });

  // A configured path wins; the running program's own file is looked up only when none is set.
  auto target = config_.executable.empty()
                    ? running_executable()
                    : std::expected<std::filesystem::path, std::string>(config_.executable);
  if (!target) return publish_error(ctx, target.error());
  if (auto done = replace_executable(*target, *installer); !done)
    return publish_error(ctx, done.error());
  publish(ctx, [](AppUpdateStatus& s) {
    // The same state as after verification; only the message tells an installed update from one
    // that is ready to install.
    s.state = state::kReady;
    s.message = std::string(message::kInstalled);
  });
}

}  // namespace verbix::update
