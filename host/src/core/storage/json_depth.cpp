/*
 * Measures nesting with an explicit stack of value pointers and their depths.
 */
#include "core/storage/json_depth.h"

#include <utility>
#include <vector>

namespace verbix::storage {

bool too_deep(const json& value) {
  std::vector<std::pair<const json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    // The root has depth 0, so 256 nested containers pass and a 257th, even an empty one, does
    // not.
    if (depth == kMaxDocumentDepth) return true;
    for (const auto& item : *v) pending.emplace_back(&item, depth + 1);
  }
  return false;
}

std::string too_deep_text() {
  return "nested deeper than " + std::to_string(kMaxDocumentDepth) + " levels";
}

}  // namespace verbix::storage
