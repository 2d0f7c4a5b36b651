/*
 * Tests the commands that hand out an Ed25519 public key and sign a presence challenge with it.
 * The key lives in one file of the data folder, which tests read, replace or remove between calls.
 * Signatures are checked by Node's crypto rather than by libsodium, over a message rebuilt here
 * from the challenge, so both the key format and the exact signed bytes are pinned.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/network_anchor/commands.h"
#include "core/storage/document_store.h"
#include "core/storage/sealer.h"
#include "support/child_process.h"
#include "support/command_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

using test::put;
using test::slurp;

namespace fs = std::filesystem;

// Both texts are spelled out here, so a change of wording in the commands makes these tests fail.
const std::string kInvalidKey = "invalid stored network anchor key";
const std::string kInvalidChallenge = "invalid network anchor challenge";

// Takes two digits at a time, so the input needs an even length; "9d" becomes the single byte
// 0x9d. stoi throws if a pair does not begin with a hex digit.
std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string base64(std::string_view bytes) {
  // The length macro counts the terminating NUL: 3 bytes give 4 characters plus NUL, so 5. The
  // pop_back below drops that NUL from the string.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// Node's own Ed25519 and SHA-256, independent of libsodium: "<valid|invalid> <sha256 hex>".
std::string node_check(const std::string& public_key, const std::string& signature,
                       std::string_view message) {
  // With -e there is no script path in process.argv, so the arguments start at index 1. The
  // message travels as base64 because it holds newlines and has to arrive byte for byte. The
  // digest is taken over the decoded 32 key bytes, not over their text.
  static const char* kScript =
      "const c=require('crypto');const [pk,sig,msg]=process.argv.slice(1);"
      "const key=c.createPublicKey({key:{kty:'OKP',crv:'Ed25519',x:pk},format:'jwk'});"
      "const ok=c.verify(null,Buffer.from(msg,'base64'),key,Buffer.from(sig,'base64url'));"
      "process.stdout.write((ok?'valid':'invalid')+' '+"
      "c.createHash('sha256').update(Buffer.from(pk,'base64url')).digest('hex'));";
  auto r =
      test::run_process({"/usr/bin/node", "-e", kScript, public_key, signature, base64(message)});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The ids are strings even where they look like numbers; a numeric branchId is refused as
// unreadable input.
json challenge() {
  return {{"challengeId", "ch-1"},
          {"nonce", "n0nce-42"},
          {"organizationId", "org-7"},
          {"branchId", "3"},
          {"registerId", "12"},
          {"mobileDeviceId", "phone-a"},
          {"mobileSessionId", "sess-9"},
          {"anchorDeviceId", "3f1c2b8e-anchor"},
          {"ignored", "extra keys are not part of the message"}};
}

// Builds the signed text independently of the commands: the prefix, then eight values in fixed
// order, each after a newline, with none at the end. It begins
// "VERBIX-NETWORK-PRESENCE-V1\nch-1\nn0nce-42\norg-7". All eight keys must be present as strings.
std::string message_for(const json& c) {
  std::string m = "VERBIX-NETWORK-PRESENCE-V1";
  for (const char* k : {"challengeId", "nonce", "organizationId", "branchId", "registerId",
                        "mobileDeviceId", "mobileSessionId", "anchorDeviceId"})
    m += "\n" + c[k].get<std::string>();
  return m;
}

struct NetworkAnchor : ::testing::Test, test::CommandHarness {
  fs::path key_file = ctx.data_dir / "network-anchor-ed25519.key";

  void SetUp() override { network_anchor::register_commands(table); }
  CommandResult identity() { return table.invoke("network_anchor_identity", json::object(), ctx); }
  // The command expects the challenge nested under "input", not as its top-level arguments.
  CommandResult sign(const json& input) {
    return table.invoke("network_anchor_sign", {{"input", input}}, ctx);
  }
};

TEST_F(NetworkAnchor, FirstCallCreatesASealedKeyThatStays) {
  json first = identity().value();
  const std::string stored = slurp(key_file);
  // A bare Ed25519 seed is 32 bytes long, so a file of exactly that size would suggest that it was
  // written unsealed.
  EXPECT_NE(stored.size(), 32u) << "the seed must not be stored in the clear";
  EXPECT_FALSE(fs::exists(ctx.data_dir / "network-anchor-ed25519.key.tmp"));
  // The second call has to open the sealed file and derive the same pair, and the unchanged bytes
  // show that it did not seal the key again.
  EXPECT_EQ(identity().value(), first);
  EXPECT_EQ(slurp(key_file), stored);

  std::vector<std::string> keys;
  for (auto& [k, v] : first.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"publicKey", "keyId"}));
  const std::string pk = first["publicKey"], id = first["keyId"];
  // 32 bytes are 256 bits, which at 6 bits a character take 43 characters without padding.
  EXPECT_EQ(pk.size(), 43u);
  EXPECT_EQ(
      pk.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
  // A SHA-256 digest of 32 bytes, two hex digits each.
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Another user's sealing key cannot open it.
  ctx.config_dir = home / "other-user";
  EXPECT_EQ(identity().error(), kInvalidKey);
}

TEST_F(NetworkAnchor, RawSeedFileIsUsedAsItIs) {
  // RFC 8032, section 7.1, test 1.
  put(key_file, from_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"));
  json id = identity().value();
  EXPECT_EQ(id["publicKey"], "11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo");
  // Only the digest matters here. The 86 letters have the length of a signature but do not verify,
  // so the output opens with "invalid ", whose 8 characters substr(8) cuts off.
  EXPECT_EQ(node_check(id["publicKey"], std::string(86, 'A'), "x").substr(8),
            id["keyId"].get<std::string>());
  EXPECT_EQ(slurp(key_file).size(), 32u) << "a raw seed file is read, not rewritten";
}

TEST_F(NetworkAnchor, SignatureVerifiesWithAnIndependentImplementation) {
  json id = identity().value();
  json signed_ = sign(challenge()).value();
  std::vector<std::string> keys;
  for (auto& [k, v] : signed_.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"signature", "keyId"}));
  EXPECT_EQ(signed_["keyId"], id["keyId"]);
  const std::string sig = signed_["signature"];
  // A 64-byte signature is 512 bits, hence 86 base64url characters without padding.
  EXPECT_EQ(sig.size(), 86u);
  EXPECT_EQ(sign(challenge()).value()["signature"], sig) << "signing is deterministic";

  const std::string message = message_for(challenge());
  EXPECT_EQ(node_check(id["publicKey"], sig, message), "valid " + id["keyId"].get<std::string>());
  // One more newline at the end must break the signature, which pins that the message ends right
  // after anchorDeviceId.
  EXPECT_EQ(node_check(id["publicKey"], sig, message + "\n").substr(0, 8), "invalid ");
}

TEST_F(NetworkAnchor, FieldsAreSignedTrimmed) {
  json id = identity().value();
  json padded = challenge();
  padded["nonce"] = "  n0nce-42\t";
  padded["registerId"] = "\u00A012\u3000";
  // Comparing whole answers works because Ed25519 gives the same signature for the same key and
  // message.
  EXPECT_EQ(sign(padded).value(), sign(challenge()).value());
  EXPECT_EQ(node_check(id["publicKey"], sign(padded).value()["signature"], message_for(challenge()))
                .substr(0, 6),
            "valid ");
}

TEST_F(NetworkAnchor, BadChallengeFieldsAreRefusedUnsigned) {
  struct Case {
    const char* field;
    std::string value;
    bool ok;
  };
  // 64 letters of two bytes make 128 bytes, exactly the limit. One more letter makes 130 and is
  // refused, so the limit counts bytes, not characters.
  const std::string cyrillic64 = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "ж";  // two bytes each
    return s;
  }();
  // Length is measured after trimming: 130 characters with a space at both ends pass as 128. Line
  // breaks inside a value are refused; as the separator of the signed message, a newline there
  // would blur where one field ends.
  for (const Case& c :
       {Case{"mobileSessionId", std::string(129, 's'), false},
        Case{"mobileSessionId", std::string(128, 's'), true},
        Case{"mobileSessionId", " " + std::string(128, 's') + " ", true},
        Case{"organizationId", cyrillic64, true}, Case{"organizationId", cyrillic64 + "ж", false},
        Case{"branchId", "", false}, Case{"branchId", " \t ", false},
        Case{"challengeId", "ch\n1", false}, Case{"challengeId", "ch\r1", false},
        Case{"anchorDeviceId", "\n", false}}) {
    json input = challenge();
    input[c.field] = c.value;
    auto r = sign(input);
    if (c.ok) {
      EXPECT_TRUE(r.has_value()) << c.field << " = " << c.value;
    } else {
      ASSERT_FALSE(r.has_value()) << c.field << " = " << c.value;
      EXPECT_EQ(r.error(), kInvalidChallenge);
    }
  }
}

TEST_F(NetworkAnchor, UnreadableInputFailsBeforeAnyKeyIsMade) {
  // A missing key, a number and a null fail while the input is being read, with an error that
  // mentions "input", not with the challenge error used for bad values.
  for (auto edit : std::vector<std::function<void(json&)>>{
           [](json& in) { in.erase("nonce"); }, [](json& in) { in["branchId"] = 3; },
           [](json& in) { in["anchorDeviceId"] = nullptr; }}) {
    json input = challenge();
    edit(input);
    auto r = sign(input);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error(), kInvalidChallenge);
    EXPECT_NE(r.error().find("input"), std::string::npos) << r.error();
  }
  EXPECT_FALSE(table.invoke("network_anchor_sign", json::object(), ctx).has_value());
  // Holds only because no call in this test gets as far as the key; a call to identity() above
  // would create the file.
  EXPECT_FALSE(fs::exists(key_file));
}

TEST_F(NetworkAnchor, StoredKeysThatDoNotOpenStopBothCommands) {
  // 31 and 33 sit on either side of the raw seed length of 32. The empty file shows that an
  // existing file without content counts as a broken key, not as a missing one to be created.
  for (const std::string& bytes :
       {std::string(31, 'k'), std::string(33, 'k'), std::string(72, 'k'), std::string()}) {
    put(key_file, bytes);
    EXPECT_EQ(identity().error(), kInvalidKey) << bytes.size();
    EXPECT_EQ(sign(challenge()).error(), kInvalidKey) << bytes.size();
    EXPECT_EQ(slurp(key_file), bytes) << "the file is left for the operator";
  }
  // Sealed bytes that open but are not a 32-byte seed.
  auto sealed = storage::user_sealer(ctx.config_dir)->seal(std::vector<std::uint8_t>(16, 1));
  // Sealed with the same config_dir that the command uses, so opening succeeds and the length of
  // 16 is what gets refused.
  ASSERT_TRUE(sealed.has_value());
  put(key_file, std::string(sealed->begin(), sealed->end()));
  EXPECT_EQ(identity().error(), kInvalidKey);
  // Removing the file lets a new key be made.
  fs::remove(key_file);
  // Only a missing file leads to a new key; the broken ones above were left untouched.
  EXPECT_TRUE(identity().has_value());
}

TEST_F(NetworkAnchor, KeyCreationFailuresReportTheSystemText) {
  ctx.data_dir.clear();
  EXPECT_EQ(identity().error(), storage::kDataFolderError);

  // "blocked" is a regular file, so using it as a folder on the path gives ENOTDIR. The error must
  // be the bare system text, without a prefix.
  put(home / "blocked", "x");
  ctx.data_dir = home / "blocked/app.verbix.pos";
  auto r = identity();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), std::error_code(ENOTDIR, std::system_category()).message());
}

}  // namespace
}  // namespace verbix
