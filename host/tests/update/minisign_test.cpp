/*
 * Checks public-key parsing and signature verification against keys and signatures made by the
 * real minisign tool. One key pair serves the whole suite; each test signs the fixture's data,
 * alters one part of the text, data or key, and expects a specific error or at least a refusal.
 * The comment-only check, signed_comment, is held to the same answers as the full verification
 * where both apply.
 */
#include "core/update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "update/minisign_keys.h"

namespace verbix::update {
namespace {

// The span borrows the string's storage, so a temporary argument is usable just until the end of
// the full expression.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Replaces line `index` (0-based) of a signature text.
std::string with_line(const std::string& sig, std::size_t index, const std::string& line) {
  // A newline at the end of the text adds no empty last line, since start then equals the size and
  // the loop stops. at() throws when the text has too few lines, so a wrong index cannot pass
  // unnoticed.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < sig.size()) {
    std::size_t end = sig.find('\n', start);
    if (end == std::string::npos) end = sig.size();
    lines.push_back(sig.substr(start, end - start));
    start = end + 1;
  }
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Making keys runs an external program, so the suite does it once and the tests share the pair.
struct Minisign : ::testing::Test {
  static inline test::MinisignKeys* keys = nullptr;
  static void SetUpTestSuite() { keys = new test::MinisignKeys(); }
  static void TearDownTestSuite() { delete keys; }
  // The length is explicit: 10 + 3 + 6 = 19 bytes, with the 5000 'x' bytes 5019 in all, some of
  // them not text.
  const std::string data = std::string("installer \x01\x02\xff bytes", 19) + std::string(5000, 'x');
};

TEST_F(Minisign, PublicKeyReadsFromEveryForm) {
  auto from_file = parse_public_key(keys->public_file());
  ASSERT_TRUE(from_file.has_value()) << from_file.error();
  std::string file = keys->public_file();
  // The key line alone, without the comment line above it.
  std::string key_line = file.substr(file.find('\n') + 1);
  for (const std::string& form : {keys->public_base64(), key_line}) {
    auto k = parse_public_key(form);
    ASSERT_TRUE(k.has_value()) << form;
    EXPECT_EQ(k->key, from_file->key);
    EXPECT_EQ(k->key_id, from_file->key_id);
  }
  for (const std::string bad : {"", "not base64!", "untrusted comment: x\nAAAA\n"})
    EXPECT_EQ(parse_public_key(bad).error(), "invalid update public key") << bad;
}

TEST_F(Minisign, SignatureVerifiesAndAnyChangeIsRefused) {
  auto key = parse_public_key(keys->public_base64()).value();
  const std::string label = "verbix-pos 1.2.0 linux-x86_64";
  std::string sig = keys->sign(data, label);
  auto ok = verify_minisign(key, sig, bytes(data));
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(*ok, label);
  EXPECT_EQ(signed_comment(key, sig), label);

  std::string tampered = data;
  // Byte 100 lies in the run of 'x'; flipping its lowest bit makes it 'y' and leaves the length as
  // it was.
  tampered[100] ^= 1;
  EXPECT_EQ(verify_minisign(key, sig, bytes(tampered)).error(), "signature verification failed");
  EXPECT_EQ(verify_minisign(key, sig, bytes(data + "!")).error(), "signature verification failed");
  std::string forged = with_line(sig, 2, "trusted comment: verbix-pos 9.0.0 linux-x86_64");
  EXPECT_EQ(verify_minisign(key, forged, bytes(data)).error(),
            "trusted comment verification failed");
  EXPECT_EQ(signed_comment(key, forged).error(), "trusted comment verification failed");
}

// The algorithm bytes are not covered by any signature: a pre-hashed signature
// relabelled as legacy verifies over the 64-byte digest of the signed file.
TEST_F(Minisign, LegacyAndRelabelledSignaturesAreRefused) {
  auto key = parse_public_key(keys->public_base64()).value();
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  std::string relabelled = test::MinisignKeys::relabel_as_legacy(keys->sign(data));
  EXPECT_EQ(verify_minisign(key, relabelled, bytes(digest)).error(), kLegacyRefused);
  EXPECT_EQ(signed_comment(key, relabelled).error(), kLegacyRefused);

  // This signature is genuine and the data is unchanged, so the refusal rests on the algorithm
  // alone.
  std::string legacy = keys->sign(data, {}, true);
  EXPECT_EQ(verify_minisign(key, legacy, bytes(data)).error(), kLegacyRefused);
}

TEST_F(Minisign, SignatureFromAnotherKeyOrMalformedTextIsRefused) {
  auto key = parse_public_key(keys->public_file()).value();
  test::MinisignKeys other;
  EXPECT_EQ(verify_minisign(key, other.sign(data), bytes(data)).error(),
            "signature was made with a different key");

  // Same key id but another public key: the signature itself must fail.
  auto foreign = parse_public_key(other.public_file()).value();
  // With equal key ids the check for a different key passes, and the signature arithmetic has to
  // catch the mismatch.
  foreign.key_id = key.key_id;
  EXPECT_EQ(verify_minisign(foreign, keys->sign(data), bytes(data)).error(),
            "signature verification failed");

  std::string sig = keys->sign(data);
  for (const std::string& broken :
       {std::string(), sig.substr(0, sig.find('\n') + 1), with_line(sig, 1, "AAAA"),
        with_line(sig, 2, "no trusted prefix"), with_line(sig, 3, "%%%")})
    EXPECT_FALSE(verify_minisign(key, broken, bytes(data)).has_value()) << broken;
}

}  // namespace
}  // namespace verbix::update
