// Owners for libcurl's C objects, and the process-wide set-up libcurl needs
// once before the first handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace verbix::curl {

// curl_global_init, once per process, whichever thread gets here first.
void global_init();

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
using ShareHandle = std::unique_ptr<CURLSH, ShareDeleter>;

// A header list for CURLOPT_HTTPHEADER. A line that cannot be added (out of
// memory) leaves the list as it was and says so.
class HeaderLines {
 public:
  bool append(const std::string& line) {
    curl_slist* next = curl_slist_append(list_.get(), line.c_str());
    if (next == nullptr) return false;
    static_cast<void>(list_.release());  // now the head of `next`
    list_.reset(next);
    return true;
  }
  curl_slist* get() const { return list_.get(); }

 private:
  struct Deleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, Deleter> list_;
};

}  // namespace verbix::curl
