// The demo shop on a test's store, with a till already signed in on the
// owner's first register: what tests of the real binary sell through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace verbix::backend::test {

inline constexpr const char* kDemoTillToken = "demo-till";

struct DemoTill {
  std::int64_t organisation_id = 0;
  std::int64_t branch_id = 0;
  // The headers of the till's requests: its bearer token and a JSON body.
  std::map<std::string, std::string> headers() const {
    return {{"Authorization", std::string("Bearer ") + kDemoTillToken},
            {"Content-Type", "application/json"}};
  }
};

// Migrates and seeds the store at `file` (support/test_store.h) and signs the
// till in for an hour. Throws when the store cannot be set up.
DemoTill seed_demo_till(const std::filesystem::path& file);

}  // namespace verbix::backend::test
