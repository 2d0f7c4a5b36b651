// Failures of the store itself, whichever engine runs it. They are not business
// outcomes: the request boundary rolls back and answers 500, except that a
// retryable one (another writer won a race the engine refused to order) may be
// run again from the start of its transaction.
#pragma once

#include <stdexcept>
#include <string>

namespace verbix::backend::store {

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    kOther,
    kUniqueViolation,  // a UNIQUE or PRIMARY KEY constraint refused the row
    kRetryable,        // serialization failure or deadlock: run the transaction again
  };
  explicit StoreError(const std::string& what, Kind kind = Kind::kOther)
      : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }
  bool retryable() const { return kind_ == Kind::kRetryable; }

 private:
  Kind kind_;
};

}  // namespace verbix::backend::store
