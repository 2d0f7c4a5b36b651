/*
 * Hashes and checks secrets with libsodium's Argon2id and draws random tokens and numbers. Each
 * function that calls the library first makes sure it has started. Checks run through
 * verify_secret, which counts them in a process-wide counter, and the check for an unknown login
 * takes the same path so that it costs the same work.
 */
#include "store/secrets.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

#include "common/hex.h"

namespace verbix::backend::store {
namespace {

// Atomic because checks may run on several threads at once.
std::atomic<std::uint64_t> checks_run{0};

// The static is set once, even with concurrent first calls. sodium_init returns 1 if already
// started, so only a negative value is a failure, and that failure is remembered: later calls
// throw too.
void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium failed to start");
}

}  // namespace

HashCost password_cost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost pin_cost() {
  // 16 * 1024 * 1024 is 16777216 bytes, or 16 MiB of memory per check.
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, 16 * 1024 * 1024};
}

// Salt and cost are written into the result, so changing a cost affects only new hashes and stored
// ones still verify.
std::string hash_secret(std::string_view secret, HashCost cost) {
  ensure_sodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, secret.data(), secret.size(), cost.operations, cost.memory_bytes,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("secret hashing ran out of memory");
  }
  return hash;
}

bool verify_secret(const std::string& hash, std::string_view secret) {
  ensure_sodium();
  // The buffer size includes the terminating NUL, so a real hash is always shorter; longer text is
  // refused without being counted.
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  ++checks_run;
  return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

// The first call also pays for making the hash; later calls cost one check.
bool verify_against_nobody(std::string_view secret) {
  // A hash of a random secret nobody was told, made once at the password cost.
  static const std::string nobody = hash_secret(random_token(), password_cost());
  // The result is dropped on purpose: only the work matters, and the answer is fixed.
  verify_secret(nobody, secret);
  return false;
}

std::uint64_t secret_checks() {
  return checks_run.load();
}

std::string random_token() {
  ensure_sodium();
  std::uint8_t bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return hex_encode(bytes);
}

// randombytes_uniform avoids the bias of a plain remainder. An upper of 10000 gives 0 to 9999, and
// an upper below 2 gives 0.
unsigned random_below(unsigned upper) {
  ensure_sodium();
  return randombytes_uniform(upper);
}

}  // namespace verbix::backend::store
