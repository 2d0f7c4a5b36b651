// The update manager: one status record shared by the check and the install,
// published to every page after each change, and a busy flag so that only one
// of them runs at a time.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "common/curl/client.h"
#include "core/command_table.h"
#include "core/update/status.h"
#include "core/update/update_client.h"

namespace verbix::update {

class UpdateManager {
 public:
  explicit UpdateManager(UpdateConfig config);

  AppUpdateStatus status() const;
  // Both always answer with the status they end in; failures are "error" states.
  AppUpdateStatus check(const CommandContext& ctx);
  AppUpdateStatus install(const CommandContext& ctx);

 private:
  // Changes the named fields under the lock, then emits a copy outside it.
  void publish(const CommandContext& ctx, const std::function<void(AppUpdateStatus&)>& change);
  void publish_error(const CommandContext& ctx, const std::string& text);
  bool try_begin(const CommandContext& ctx);
  std::expected<UpdateClient, std::string> client_for(const CommandContext& ctx) const;
  void run_install(const CommandContext& ctx);

  const UpdateConfig config_;
  mutable curl::Client http_;
  mutable std::mutex mutex_;
  AppUpdateStatus status_;
  std::atomic<bool> busy_{false};
};

}  // namespace verbix::update
