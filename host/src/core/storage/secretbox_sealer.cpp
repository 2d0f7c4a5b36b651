// The Linux sealer: XSalsa20-Poly1305 secret box; sealed bytes are the nonce
// followed by the box. The key is 32 random bytes in the user's config folder.
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "common/hex.h"
#include "core/storage/file_ops.h"
#include "core/storage/sealer.h"

namespace verbix::storage {
namespace {

using Key = std::array<std::uint8_t, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyGuard {
  // The array starts zeroed and load_key fills it in place, so the guarded copy is the one that
  // gets wiped on each return path.
  Key key{};
  // A plain memset on an object about to die may be optimised away; sodium_memzero is made not to
  // be.
  ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

// Holds just the folder path: each call reads the key from disk again and wipes its copy on
// return. Sealing may create the key, unsealing may not.
class SecretboxSealer final : public Sealer {
 public:
  explicit SecretboxSealer(std::filesystem::path config_dir) : config_dir_(std::move(config_dir)) {}

  std::expected<Bytes, std::string> seal(std::span<const std::uint8_t> plain) override {
    // sodium_init returns 1 when the library is already set up, so repeated calls pass and a
    // negative result alone is a failure.
    if (sodium_init() < 0) return std::unexpected(std::string("libsodium is unusable"));
    KeyGuard k;
    if (auto r = load_key(k.key, /*create=*/true); !r) return std::unexpected(r.error());
    // Room for the 24-byte nonce, the 16-byte tag and the text: 100 bytes of plain text give 140
    // sealed bytes.
    Bytes out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    // The key is reused for each seal, so the nonce must be new each time; repeating one under the
    // same key would expose how the texts relate.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(),
                          out.data(), k.key.data());
    return out;
  }

  std::expected<Bytes, std::string> unseal(std::span<const std::uint8_t> sealed) override {
    if (sodium_init() < 0) return std::unexpected(std::string("libsodium is unusable"));
    KeyGuard k;
    if (auto r = load_key(k.key, /*create=*/false); !r) return std::unexpected(r.error());
    constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Must come before the subtraction below, which would wrap around for a shorter input. Exactly
    // 40 bytes passes and stands for an empty text.
    if (sealed.size() < kOverhead)
      return std::unexpected(std::string("the sealed data is too short"));
    Bytes out(sealed.size() - kOverhead);
    // The tag is checked before anything is decrypted, so a wrong key and altered bytes fail alike
    // and `out` is not handed back.
    if (crypto_secretbox_open_easy(out.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(),
                                   k.key.data()) != 0) {
      return std::unexpected(
          std::string("the data was sealed for another user or machine, or is damaged"));
    }
    return out;
  }

 private:
  std::filesystem::path key_path() const { return config_dir_ / kSealingKeyFile; }

  std::expected<void, std::string> load_key(Key& key, bool create) const {
    if (config_dir_.empty()) return std::unexpected(std::string("no folder for the sealing key"));
    // Returns on success and on a real error; the empty error, meaning no key file, is what goes
    // on to the steps below.
    if (auto r = read_key(key); r || !r.error().empty()) return r;
    // A new key could not open data sealed under another one, so unsealing stops here without
    // creating a file.
    if (!create) return std::unexpected(std::string("this user has no sealing key"));
    if (auto r = create_key(); !r) return r;
    // Read back from disk because the published key may be another process's and not the one
    // create_key generated.
    auto r = read_key(key);
    if (!r && r.error().empty()) return std::unexpected(std::string("the sealing key vanished"));
    return r;
  }

  // An empty error means "no key file yet".
  std::expected<void, std::string> read_key(Key& key) const {
    auto bytes = read_file(key_path());
    if (!bytes) {
      if (bytes.error().error == ENOENT) return std::unexpected(std::string());
      return std::unexpected(key_path().string() + ": " + bytes.error().text);
    }
    // A key of the wrong size is never replaced: whatever it sealed would be lost.
    if (bytes->size() != key.size()) {
      sodium_memzero(bytes->data(), bytes->size());
      return std::unexpected("the sealing key " + key_path().string() + " is damaged");
    }
    std::copy(bytes->begin(), bytes->end(), key.begin());
    sodium_memzero(bytes->data(), bytes->size());
    return {};
  }

  // Publishes a fresh key with link(2), which fails if another process was
  // first; either way the caller then reads whichever key won.
  std::expected<void, std::string> create_key() const {
    std::error_code ec;
    if (config_dir_.has_parent_path())
      std::filesystem::create_directories(config_dir_.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
    // A folder that already exists is accepted and keeps the mode it has; 0700 applies to a new
    // one.
    if (::mkdir(config_dir_.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(system_text(errno));

    KeyGuard fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    // The random tag gives processes that create a key at the same moment different temporary
    // names.
    std::array<std::uint8_t, 8> tag{};
    randombytes_buf(tag.data(), tag.size());
    const std::filesystem::path tmp =
        config_dir_ / (std::string(kSealingKeyFile) + "." + hex_encode(tag) + ".tmp");
    // The key is written in full under the temporary name first, so the final name does not show
    // up with half a key behind it.
    if (auto r = write_new_file(
            tmp,
            std::string_view(reinterpret_cast<const char*>(fresh.key.data()), fresh.key.size()),
            0600);
        !r)
      return r;
    const int linked = ::link(tmp.c_str(), key_path().c_str());
    // Saved now because the unlink below may overwrite errno.
    const int link_error = errno;
    ::unlink(tmp.c_str());
    if (linked != 0 && link_error != EEXIST) return std::unexpected(system_text(link_error));
    // Reached by the loser of the race too, so the key's name is synced before this process seals
    // anything with it.
    return sync_folder(config_dir_);
  }

  std::filesystem::path config_dir_;
};

}  // namespace

std::unique_ptr<Sealer> user_sealer(const std::filesystem::path& config_dir) {
  return std::make_unique<SecretboxSealer>(config_dir);
}

}  // namespace verbix::storage
