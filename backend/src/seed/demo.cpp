#include "seed/demo.h"

#include <sodium.h>

namespace verbix::backend::seed {
namespace {

constexpr const char* kOrganisationCode = "100001";
constexpr const char* kManagerLogin = "manager";

// Letters and digits that cannot be mistaken for one another when read aloud or typed.
std::string random_password(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  for (std::size_t i = 0; i < length; ++i) {
    password.push_back(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
  }
  return password;
}

store::Result<std::string> hash_password(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::unexpected(std::string("password hashing ran out of memory"));
  }
  return std::string(hash);
}

store::Result<std::int64_t> insert(store::Database& db, std::string_view sql,
                                   std::initializer_list<std::string_view> texts,
                                   std::optional<std::int64_t> parent) {
  auto statement = db.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  int index = 1;
  if (parent) statement->bind(index++, *parent);
  for (std::string_view text : texts) statement->bind(index++, text);
  if (auto done = statement->run(); !done) return std::unexpected(done.error());
  return db.last_insert_id();
}

}  // namespace

store::Result<std::optional<DemoSignIn>> seed_demo(store::Database& db) {
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium failed to start"));
  auto transaction = store::Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  auto existing = db.query_int("SELECT COUNT(*) FROM organisations");
  if (!existing) return std::unexpected(existing.error());
  if (*existing > 0) return std::optional<DemoSignIn>{};

  DemoSignIn sign_in{kOrganisationCode, kManagerLogin, random_password(12)};
  auto hash = hash_password(sign_in.password);
  if (!hash) return std::unexpected(hash.error());

  auto organisation = insert(db, "INSERT INTO organisations (code, name) VALUES (?1, ?2)",
                             {kOrganisationCode, "Демо-цветы"}, std::nullopt);
  if (!organisation) return std::unexpected(organisation.error());
  auto branch =
      insert(db, "INSERT INTO branches (organisation_id, name, address) VALUES (?1, ?2, ?3)",
             {"Центральный", "ул. Садовая, 1"}, *organisation);
  if (!branch) return std::unexpected(branch.error());
  auto register_id =
      insert(db, "INSERT INTO registers (branch_id, name) VALUES (?1, ?2)", {"Касса 1"}, *branch);
  if (!register_id) return std::unexpected(register_id.error());
  auto manager = insert(db,
                        "INSERT INTO users (organisation_id, login, full_name, role, password_hash)"
                        " VALUES (?1, ?2, ?3, ?4, ?5)",
                        {kManagerLogin, "Управляющий", "manager", *hash}, *organisation);
  if (!manager) return std::unexpected(manager.error());

  if (auto done = transaction->commit(); !done) return std::unexpected(done.error());
  return std::optional<DemoSignIn>{std::move(sign_in)};
}

}  // namespace verbix::backend::seed
