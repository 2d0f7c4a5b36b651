// Secrets at rest and random tokens. Passwords and PINs are kept only as
// Argon2id hashes (the libsodium string form, which carries its own salt and
// cost); bearer and approval tokens are random and kept as SHA-256 digests
// (see token_hash in sessions.h), since they are long enough not to need a slow hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verbix::backend::store {

struct HashCost {
  unsigned long long operations;
  std::size_t memory_bytes;
};

// libsodium's cost for interactive sign-in: one check per sign-in or approval.
HashCost password_cost();
// A PIN is matched against every employee of the organisation, so each check
// must be cheap. A 4-digit PIN owes its strength to the failure budgets
// (rules/sign_in_throttle.h), not to the hash.
HashCost pin_cost();

// Throws std::runtime_error when hashing cannot get its memory.
std::string hash_secret(std::string_view secret, HashCost cost);
// False for a wrong secret and for a hash that is not an Argon2 string.
bool verify_secret(const std::string& hash, std::string_view secret);
// A full password check against a hash no secret matches (always false), so
// that a login nobody has takes as long to refuse as a wrong password.
bool verify_against_nobody(std::string_view secret);
// How many Argon2 checks this process has run: tests compare paths by it.
std::uint64_t secret_checks();

// 32 random bytes as 64 lower-case hex digits.
std::string random_token();
// A number in [0, upper) from the system's secure random source.
unsigned random_below(unsigned upper);

}  // namespace verbix::backend::store
