#include "seed/demo.h"

namespace verbix::backend::seed {
namespace {

void print_sign_in(std::ostream& out, const DemoOrganisation& shop) {
  out << "demo organisation: id=" << shop.code << "\n";
  for (const StaffSignIn& s : shop.staff) {
    out << "demo staff: role=" << s.role << " login=" << s.login << " password=" << s.password
        << " pin=" << s.pin << " branches=";
    for (std::size_t i = 0; i < s.branch_ids.size(); ++i) {
      out << (i ? "," : "") << s.branch_ids[i];
    }
    out << "\n";
  }
  out.flush();
}

}  // namespace

std::optional<DemoSignIn> seed_demo(store::Db& db, std::ostream& out) {
  store::Transaction transaction(db);
  auto existing = db.query("SELECT COUNT(*) AS n FROM organisations").first([](store::Row row) {
    return row.get<std::int64_t>("n");
  });
  if (existing.value_or(0) > 0) return std::nullopt;

  DemoOrganisation shop = seed_organisation(db);
  // Later parts of the demo shop (catalog, stock) go here, inside the same transaction.
  transaction.commit();

  // Shown once: only the hashes are kept, so this is the one chance to note them.
  print_sign_in(out, shop);
  const StaffSignIn& owner = shop.staff.front();
  return DemoSignIn{shop.code, owner.login, owner.password};
}

}  // namespace verbix::backend::seed
