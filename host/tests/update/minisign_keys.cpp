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
  out.resize(out.find('\0'));
  return out;
}

std::string MinisignKeys::sign(const std::string& data, bool legacy) {
  auto file = dir_ / ("payload-" + std::to_string(signed_count_++));
  std::ofstream(file, std::ios::binary) << data;
  std::vector<std::string> args{"-S", "-s", (dir_ / "key.sec").string(), "-m", file.string()};
  if (legacy) args.push_back("-l");
  run_minisign(args);
  return slurp(file.string() + ".minisig");
}

}  // namespace verbix::test
