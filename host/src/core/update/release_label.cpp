/*
 * Builds the label an installer's signature should carry and holds a signed label to it. The check
 * goes from form to platform, then to newer than the running version, then to equal to the offered
 * one, and the first mismatch becomes the refusal text.
 */
#include "core/update/release_label.h"

#include <vector>

#include "core/update/status.h"
#include "core/update/update_client.h"

namespace verbix::update {
namespace {

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    std::size_t space = text.find(' ');
    // A space at the start means an empty word, which is skipped, so "a  b" still gives two words.
    if (space != 0) out.push_back(text.substr(0, space));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return out;
}

}  // namespace

std::string release_label(std::string_view version, std::string_view target,
                          std::string_view arch) {
  return std::string(kProductLabel) + " " + std::string(version) + " " + std::string(target) + "-" +
         std::string(arch);
}

std::expected<void, std::string> check_release_label(std::string_view label,
                                                     std::string_view offered_version,
                                                     std::string_view running_version,
                                                     std::string_view target,
                                                     std::string_view arch) {
  const std::string platform = std::string(target) + "-" + std::string(arch);
  auto parts = words(label);
  // Comparing with "0" only tests that the version can be read; the outcome of the comparison is
  // not used.
  if (parts.size() != 3 || parts[0] != kProductLabel || !compare_versions(parts[1], "0"))
    return std::unexpected(
        message::refused("подпись не называет версию и платформу (нужна строка «" +
                         release_label("<версия>", target, arch) + "»)"));
  const std::string_view version = parts[1];
  if (parts[2] != platform)
    return std::unexpected(message::refused("подписана сборка для " + std::string(parts[2]) +
                                            ", а эта касса " + platform));
  // Versions that cannot be compared count as equal and are refused, as is reinstalling: 1.2.0
  // over 1.2.0 compares as 0.
  if (compare_versions(version, running_version).value_or(0) <= 0)
    return std::unexpected(message::refused("подписанная версия " + std::string(version) +
                                            " не новее установленной " +
                                            std::string(running_version)));
  // An empty comparison result also differs from 0, so it is refused too.
  if (compare_versions(version, offered_version) != 0)
    return std::unexpected(message::refused("подписана версия " + std::string(version) +
                                            ", а предложена " + std::string(offered_version)));
  return {};
}

}  // namespace verbix::update
