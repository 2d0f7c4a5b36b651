/*
 * Drives the minisign command-line tool to make a real key pair and real signatures in the
 * object's temporary folder, and reads the results back as text. Construction makes the key pair
 * that signing and the public-key calls then read from disk. A static helper edits a finished
 * signature and needs no keys.
 */
#include "update/minisign_keys.h"

#include <sodium.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/files.h"

namespace verbix::test {
namespace {

void run_minisign(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"minisign"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = run_process(argv);
  if (r.exit_code != 0) throw std::runtime_error("minisign failed: " + r.err + r.out);
}

}  // namespace

MinisignKeys::MinisignKeys() {
  // -W leaves the secret key without a password, so neither this call nor a later signing stops to
  // ask for one.
  run_minisign({"-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
}

std::string MinisignKeys::public_file() const {
  return slurp(dir_ / "key.pub");
}

std::string MinisignKeys::public_base64() const {
  std::string file = public_file();
  std::string out(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(file.data()),
                    file.size(), sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the terminating NUL, so the string is cut back to the text before
  // it.
  out.resize(out.find('\0'));
  return out;
}

std::string MinisignKeys::relabel_as_legacy(const std::string& signature) {
  // The base64 signature is the second line; start and end enclose it without its newline.
  std::size_t start = signature.find('\n') + 1, end = signature.find('\n', start);
  std::string line = signature.substr(start, end - start);
  std::string raw(line.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), line.data(),
                        line.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len < 2 || raw[1] != 'D')
    throw std::runtime_error("not a pre-hashed minisign signature");
  // The key id and signature bytes that follow keep their values.
  raw[1] = 'd';
  std::string out(sodium_base64_ENCODED_LEN(len, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), len,
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return signature.substr(0, start) + out + signature.substr(end);
}

std::string MinisignKeys::sign(const std::string& data, const std::string& trusted_comment,
                               bool legacy) {
  // A new name per call keeps each payload and its .minisig apart from earlier ones.
  auto file = dir_ / ("payload-" + std::to_string(signed_count_++));
  // The temporary stream closes at the end of this statement, so the data is on file before
  // minisign reads it.
  std::ofstream(file, std::ios::binary) << data;
  std::vector<std::string> args{"-S", "-s", (dir_ / "key.sec").string(), "-m", file.string()};
  if (!trusted_comment.empty()) args.insert(args.end(), {"-t", trusted_comment});
  if (legacy) args.push_back("-l");
  run_minisign(args);
  return slurp(file.string() + ".minisig");
}

}  // namespace verbix::test
