#include "seed/demo.h"

#include <sodium.h>

#include <stdexcept>

#include "seed/catalog.h"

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

std::string hash_password(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.c_str(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return hash;
}

}  // namespace

std::optional<DemoSignIn> seed_demo(store::Db& db) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  store::Transaction transaction(db);
  auto existing = db.query("SELECT COUNT(*) AS n FROM organisations").first([](store::Row row) {
    return row.get<std::int64_t>("n");
  });
  if (existing.value_or(0) > 0) return std::nullopt;

  DemoSignIn sign_in{kOrganisationCode, kManagerLogin, random_password(12)};
  db.query("INSERT INTO organisations (code, name) VALUES (?1, ?2)")
      .bind_all(kOrganisationCode, "Демо-цветы")
      .run();
  auto organisation = db.last_insert_id();
  db.query("INSERT INTO branches (organisation_id, name, address) VALUES (?1, ?2, ?3)")
      .bind_all(organisation, "Центральный", "ул. Садовая, 1")
      .run();
  auto branch = db.last_insert_id();
  db.query("INSERT INTO registers (branch_id, name) VALUES (?1, ?2)")
      .bind_all(branch, "Касса 1")
      .run();
  db.query(
        "INSERT INTO users (organisation_id, login, full_name, role, password_hash)"
        " VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind_all(organisation, kManagerLogin, "Управляющий", "manager",
                hash_password(sign_in.password))
      .run();
  seed_catalog(db, organisation, std::chrono::system_clock::now());
  transaction.commit();
  return sign_in;
}

}  // namespace verbix::backend::seed
