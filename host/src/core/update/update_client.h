// The signed-update client: asks the backend for the manifest assigned to this
// register, downloads the installer and checks its minisign signature.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/curl/client.h"

namespace verbix::update {

// The deployment values the client works with; the defaults are the compiled-in
// ones, tests pass their own.
struct UpdateConfig {
  std::string manifest_url_template;  // with {{target}}, {{arch}}, {{current_version}}
  std::string public_key;             // minisign public key (see parse_public_key)
  std::string current_version;
  std::string target;
  std::string arch;
  std::filesystem::path executable;  // the file an install replaces; empty: this program
  // Whole requests, redirects and body included, so a server that drips its
  // answer cannot keep the update busy for ever.
  std::chrono::milliseconds manifest_time_limit{std::chrono::minutes(1)};
  std::chrono::milliseconds download_time_limit{std::chrono::minutes(30)};
  // A download slower than this for a whole `download_stall_time` is ended.
  std::uint32_t download_min_speed = 1024;  // bytes per second
  std::chrono::seconds download_stall_time{std::chrono::minutes(1)};
  std::uint64_t max_installer_bytes = 256ull << 20;
};
UpdateConfig compiled_config();

struct Manifest {
  std::string version;
  std::string url;        // absolute download address
  std::string signature;  // the whole .minisig text
  std::string notes;
  std::optional<std::uint64_t> size;  // the installer's byte count, when the backend names it
};

// "1.1.58" against "1.1.57": dotted numbers, missing parts count as 0.
// nullopt when either is not a dotted number.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

using Bytes = std::vector<std::uint8_t>;
using ProgressCallback = std::function<void(std::uint64_t received, std::int64_t content_length)>;

class UpdateClient {
 public:
  // Fails with the bad-address message when the template does not give a
  // usable http(s) address. `http` must outlive the client.
  static std::expected<UpdateClient, std::string> create(const UpdateConfig& config,
                                                         std::string token, curl::Client& http);

  const std::string& manifest_url() const { return manifest_url_; }

  // nullopt when the backend offers nothing newer for this platform. An offer
  // whose signed label does not match it is an error, found before any download.
  std::expected<std::optional<Manifest>, std::string> fetch_manifest() const;
  // The installer bytes, within the time limit and the size cap (the manifest's
  // size when it names one); a non-2xx answer is the download-status message.
  std::expected<Bytes, std::string> download(const Manifest& manifest,
                                             const ProgressCallback& on_progress) const;
  // The signature over the installer, its label against the offer, and the
  // installer as a program for this machine.
  std::expected<void, std::string> verify(const Manifest& manifest,
                                          std::span<const std::uint8_t> installer) const;

 private:
  UpdateClient(UpdateConfig config, std::string manifest_url, std::string token,
               curl::Client& http);
  curl::HeaderList auth_headers(std::string_view url) const;
  std::expected<void, std::string> check_label(const Manifest& manifest,
                                               std::string_view label) const;

  UpdateConfig config_;
  std::string manifest_url_;
  std::string token_;
  curl::Client* http_;
};

}  // namespace verbix::update
