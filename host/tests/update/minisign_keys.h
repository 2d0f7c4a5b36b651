// Real minisign keys and signatures for the update tests, made with the
// minisign tool in a temporary folder.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace verbix::test {

class MinisignKeys {
 public:
  MinisignKeys();
  // The two-line public-key file, and that file in standard base64 (the form
  // the build setting holds).
  std::string public_file() const;
  std::string public_base64() const;
  // The whole .minisig text for `data`, with minisign's own trusted comment
  // unless one is given; `legacy` signs the file itself ("Ed") instead of its
  // BLAKE2b hash ("ED").
  std::string sign(const std::string& data, const std::string& trusted_comment = {},
                   bool legacy = false);

  // `signature` with its algorithm bytes changed from pre-hashed ("ED") to
  // legacy ("Ed"), everything else as signed.
  static std::string relabel_as_legacy(const std::string& signature);

 private:
  TempDir dir_;
  int signed_count_ = 0;
};

}  // namespace verbix::test
