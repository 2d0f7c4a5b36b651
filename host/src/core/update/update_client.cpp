/*
 * Builds the manifest address from a template, fetches and vets the manifest, downloads the
 * installer it names and checks the received bytes. create() settles the address once;
 * fetch_manifest() then yields an offer, which the caller hands to download() and, together with
 * the bytes, to verify(). The client does not remember the offer between those calls, so the same
 * Manifest has to be passed to both. Failures come back as text in std::expected, while an empty
 * optional from fetch_manifest() means there is nothing to install.
 */
#include "core/update/update_client.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "common/percent.h"
#include "common/text.h"
#include "core/app_config.h"
#include "core/update/http_fetch.h"
#include "core/update/installer.h"
#include "core/update/minisign.h"
#include "core/update/platform.h"
#include "core/update/release_label.h"
#include "core/update/status.h"
#include "core/update/url_check.h"

namespace verbix::update {
namespace {

// The manifest names a version, an address and a signature: a few KiB.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

// The search resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Splits at the dots and demands that each piece is a whole number: "1.1.58" gives {1, 1, 58}. An
// empty piece ("", "1.", "1..2"), trailing text ("1.2-rc") or a number too big for unsigned long
// makes the whole version unreadable.
std::optional<std::vector<unsigned long>> version_parts(std::string_view v) {
  std::vector<unsigned long> parts;
  while (true) {
    std::size_t dot = v.find('.');
    std::string_view piece = v.substr(0, dot);
    unsigned long n = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size())
      return std::nullopt;
    parts.push_back(n);
    if (dot == std::string_view::npos) return parts;
    v.remove_prefix(dot + 1);
  }
}

// A missing member and one of another type both read as "". The caller then decides what that
// means: an empty version or signature refuses the manifest, empty notes pass.
std::string string_member(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "30 мин", "1 мин", "2 с", "500 мс".
std::string duration_text(std::chrono::milliseconds d) {
  auto ms = d.count();
  // Picks the largest unit that divides the duration exactly, so nothing is rounded: 120'000 ms is
  // shown in minutes as 2, 90'000 ms in seconds as 90, and 1500 ms stays in milliseconds.
  if (ms >= 60'000 && ms % 60'000 == 0) return std::to_string(ms / 60'000) + " мин";
  if (ms >= 1000 && ms % 1000 == 0) return std::to_string(ms / 1000) + " с";
  return std::to_string(ms) + " мс";
}

// The cashier's detail for a request cut off by its bounds; nullopt for other failures.
std::optional<std::string> bound_exceeded(const curl::Failure& failure, const FetchLimits& limits) {
  switch (failure.kind) {
    case curl::Failure::Kind::kTimedOut:
      return "сервер не передал его за " + duration_text(limits.time_limit);
    case curl::Failure::Kind::kTooLarge: return "ответ больше " + byte_size_text(limits.max_bytes);
    case curl::Failure::Kind::kTooSlow:
      return "сервер передавал его медленнее " + byte_size_text(limits.min_speed) + "/с дольше " +
             duration_text(limits.stall_time);
    // These failures have nothing to do with the limits, so the callers report the failure's own
    // message. There is no default label, which lets compiler switch warnings point at a newly
    // added kind.
    case curl::Failure::Kind::kTransport:
    case curl::Failure::Kind::kRedirect: break;
  }
  return std::nullopt;
}

}  // namespace

UpdateConfig compiled_config() {
  // The time, speed and size limits are not named here and so keep the defaults declared in
  // UpdateConfig.
  return UpdateConfig{.manifest_url_template = std::string(config::kUpdateManifestUrl),
                      .public_key = std::string(config::kUpdatePublicKey),
                      .current_version = std::string(config::kVersion),
                      .target = std::string(platform::kTarget),
                      .arch = std::string(platform::kArch),
                      .executable = {}};
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto pa = version_parts(a), pb = version_parts(b);
  if (!pa || !pb) return std::nullopt;
  // Padding the shorter list with zeros makes "1.2" equal to "1.2.0". The vectors then compare
  // number by number from the left, so 1.10 ranks above 1.9, which a text comparison would get
  // wrong.
  std::size_t n = std::max(pa->size(), pb->size());
  pa->resize(n, 0);
  pb->resize(n, 0);
  return *pa < *pb ? -1 : (*pa == *pb ? 0 : 1);
}

UpdateClient::UpdateClient(UpdateConfig config, std::string manifest_url, std::string token,
                           curl::Client& http)
    : config_(std::move(config)),
      manifest_url_(std::move(manifest_url)),
      token_(std::move(token)),
      http_(&http) {}

std::expected<UpdateClient, std::string> UpdateClient::create(const UpdateConfig& config,
                                                              std::string token,
                                                              curl::Client& http) {
  std::string url = config.manifest_url_template;
  // The values are percent-encoded before they go in, so a character such as "/" or "&" in one of
  // them cannot change the structure of the address.
  replace_all(url, "{{target}}", percent_encode(config.target, kEscapeAllButUnreserved));
  replace_all(url, "{{arch}}", percent_encode(config.arch, kEscapeAllButUnreserved));
  replace_all(url, "{{current_version}}",
              percent_encode(config.current_version, kEscapeAllButUnreserved));
  // The check runs after the substitution, on the address that will really be requested. Its
  // normal form is what the client stores, and auth_headers() later compares other addresses with
  // it.
  auto checked = checked_url(url);
  if (!checked) return std::unexpected(message::bad_address(checked.error()));
  return UpdateClient(config, std::move(*checked), std::move(token), http);
}

curl::HeaderList UpdateClient::auth_headers(std::string_view url) const {
  // The session token is for our backend only; a download address on another
  // server gets no credentials.
  if (!same_origin(url, manifest_url_)) return {};
  return {{"Authorization", "Bearer " + token_}};
}

std::expected<std::optional<Manifest>, std::string> UpdateClient::fetch_manifest() const {
  auto headers = auth_headers(manifest_url_);
  headers.emplace_back("Accept", "application/json");
  const FetchLimits limits{config_.manifest_time_limit, kMaxManifestBytes};
  auto res = http_get(*http_, manifest_url_, std::move(headers), limits);
  if (!res) {
    // Exceeded limits get a message naming the limit; other failures fall through to the
    // transport's own text.
    if (auto bound = bound_exceeded(res.error(), limits))
      return std::unexpected(message::manifest_not_received(*bound));
    return std::unexpected("Manifest request failed: " + res.error().message);
  }
  // This has to come before the body is parsed: a 204 has no body, and the empty text would be
  // reported as an invalid manifest.
  if (res->status == 204) return std::optional<Manifest>{};
  if (res->status < 200 || res->status > 299)
    return std::unexpected("Manifest request failed with status: " + std::to_string(res->status));

  // The last argument turns exceptions off; malformed text comes back as a discarded value, which
  // is tested next.
  auto j = nlohmann::json::parse(res->body, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return std::unexpected(std::string("invalid update manifest: not a JSON object"));
  Manifest m{string_member(j, "version"), string_member(j, "url"), string_member(j, "signature"),
             string_member(j, "notes")};
  auto order = compare_versions(m.version, config_.current_version);
  if (!order) return std::unexpected("invalid update manifest: bad version \"" + m.version + "\"");
  // The same or an older version ends here, before signature, address and size are looked at, so
  // gaps in such a manifest are not errors.
  if (*order <= 0) return std::optional<Manifest>{};
  if (m.signature.empty())
    return std::unexpected(std::string("invalid update manifest: no signature"));
  auto url = checked_url(m.url);
  if (!url) return std::unexpected("invalid update manifest: bad download address: " + url.error());
  m.url = std::move(*url);
  if (auto size = j.find("size"); size != j.end()) {
    // Negative numbers, fractions and strings are not unsigned integers and are refused here. The
    // upper bound matters because download() uses this size as its byte cap in place of
    // max_installer_bytes; without it the manifest could raise that limit.
    if (!size->is_number_unsigned() || *size == 0 ||
        size->get<std::uint64_t>() > config_.max_installer_bytes)
      return std::unexpected(std::string("invalid update manifest: bad size"));
    m.size = size->get<std::uint64_t>();
  }
  // Without a usable key nothing can be judged yet; verify() refuses the
  // install then.
  if (auto key = parse_public_key(config_.public_key)) {
    // The label is obtained from the key and the signature text alone, which is why it can be
    // compared before there are installer bytes.
    auto label = signed_comment(*key, m.signature);
    if (!label) return std::unexpected(label.error());
    if (auto ok = check_label(m, *label); !ok) return std::unexpected(ok.error());
  }
  return std::optional<Manifest>{std::move(m)};
}

std::expected<void, std::string> UpdateClient::check_label(const Manifest& manifest,
                                                           std::string_view label) const {
  // fetch_manifest() and verify() both go through here, so the early check and the final one apply
  // the same rule.
  return check_release_label(label, manifest.version, config_.current_version, config_.target,
                             config_.arch);
}

std::expected<Bytes, std::string> UpdateClient::download(
    const Manifest& manifest, const ProgressCallback& on_progress) const {
  auto headers = auth_headers(manifest.url);
  headers.emplace_back("Accept", "application/octet-stream");
  // With the defaults, a download ends after 30 minutes in total, or after one minute spent below
  // 1024 bytes per second. The byte cap is the manifest's size if it has one, otherwise
  // max_installer_bytes.
  const FetchLimits limits{.time_limit = config_.download_time_limit,
                           .max_bytes = manifest.size.value_or(config_.max_installer_bytes),
                           .min_speed = config_.download_min_speed,
                           .stall_time = config_.download_stall_time};
  auto res = http_get(*http_, manifest.url, std::move(headers), limits, on_progress);
  if (!res) {
    if (auto bound = bound_exceeded(res.error(), limits))
      return std::unexpected(message::not_downloaded(*bound));
    return std::unexpected("Download request failed: " + res.error().message);
  }
  if (res->status < 200 || res->status > 299)
    return std::unexpected(message::download_status(res->status));
  // The cap in `limits` only stops a body that is too long; this catches one that is too short,
  // such as 900 bytes where the manifest named 1000.
  if (manifest.size && res->body.size() != *manifest.size)
    return std::unexpected(message::not_downloaded("получено " + std::to_string(res->body.size()) +
                                                   " Б вместо " + std::to_string(*manifest.size) +
                                                   " Б, названных сервером"));
  return Bytes(res->body.begin(), res->body.end());
}

std::expected<void, std::string> UpdateClient::verify(
    const Manifest& manifest, std::span<const std::uint8_t> installer) const {
  auto key = parse_public_key(config_.public_key);
  if (!key) return std::unexpected(key.error());
  // The signature is checked over the installer bytes first, and only the label returned by that
  // check is compared with the offer. The executable check comes last, so it sees only bytes that
  // passed both.
  auto label = verify_minisign(*key, manifest.signature, installer);
  if (!label) return std::unexpected(label.error());
  if (auto ok = check_label(manifest, *label); !ok) return ok;
  return check_executable(installer);
}

}  // namespace verbix::update
