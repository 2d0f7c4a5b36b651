/*
 * Runs libcurl's global set-up at most once; concurrent callers wait until it has finished.
 */
#include "common/curl/handles.h"

#include <mutex>

namespace verbix::curl {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace verbix::curl
