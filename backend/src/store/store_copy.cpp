/*
 * Copies all shop tables from one store to another and checks the result by measuring both.
 * copy_all migrates the two stores, makes sure that the target has no shop rows and that tables
 * and columns match, then streams rows from a transaction on the source into one on the target,
 * with triggers off and tables in foreign key order. After the commit it compares each table on
 * both sides. The helpers stop the copy by throwing CopyError, which copy_store turns into its
 * error value.
 */
#include "store/store_copy.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "store/db.h"
#include "store/migrations.h"

namespace verbix::backend::store {
namespace {

// Names come from the stores' own catalogs; anything else is refused rather than quoted.
bool plain_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Does not escape quotes inside the name, so names must have passed plain_name first.
std::string identifier(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// The C++ type a column's values are read and bound as on their way between the stores.
enum class Kind { kInteger, kReal, kText };

// Matches parts of the declared type, ignoring case: "bigint" is an integer, "double precision" a
// real. Whatever matches nothing travels as text.
Kind kind_of(std::string declared) {
  std::ranges::transform(declared, declared.begin(),
                         [](unsigned char c) { return std::toupper(c); });
  if (declared.find("INT") != std::string::npos) return Kind::kInteger;
  for (const char* real : {"REAL", "DOUBLE", "FLOA"}) {
    if (declared.find(real) != std::string::npos) return Kind::kReal;
  }
  return Kind::kText;
}

struct Column {
  std::string name;
  Kind kind;
};

// Not derived from std::exception, so copy_store needs a catch of its own for it.
struct CopyError {
  std::string message;
};

std::vector<std::string> table_names(Db& db) {
  std::vector<std::string> names;
  auto query = db.query(db.dialect().tables_query());
  while (query.next()) names.push_back(query.row().get<std::string>("table_name"));
  // Sorted here so that the lists of two stores can be compared directly, whatever order their
  // catalogs use.
  std::ranges::sort(names);
  for (const auto& name : names) {
    if (!plain_name(name)) throw CopyError{"unexpected table name " + name};
  }
  return names;
}

std::vector<Column> columns_of(Db& db, const std::string& table) {
  std::vector<Column> columns;
  auto query = db.query(db.dialect().columns_query()).bind_all(table);
  while (query.next()) {
    Row row = query.row();
    auto name = row.get<std::string>("column_name");
    if (!plain_name(name)) throw CopyError{"unexpected column name " + table + "." + name};
    columns.push_back({name, kind_of(row.get<std::string>("declared"))});
  }
  return columns;
}

// Referenced tables first, so every foreign key finds its row; a table's
// references to itself are met by copying its rows in key order.
std::vector<std::string> in_reference_order(Db& db, const std::vector<std::string>& tables) {
  // For each table still to be placed, the tables that must come before it.
  std::map<std::string, std::set<std::string>> needs;
  for (const auto& table : tables) needs[table];
  auto query = db.query(db.dialect().foreign_keys_query());
  while (query.next()) {
    Row row = query.row();
    auto table = row.get<std::string>("table_name");
    auto referenced = row.get<std::string>("referenced");
    // A reference to itself would keep a table waiting forever and look like a cycle; a table
    // outside the list would never be placed and so never be struck off.
    if (table != referenced && needs.contains(table) && needs.contains(referenced)) {
      needs[table].insert(referenced);
    }
  }
  std::vector<std::string> order;
  while (!needs.empty()) {
    // Takes a table that waits for nothing and strikes it from the others' sets. If sale lines
    // need sales and sales need branches, the order is branches, sales, sale lines. When no set is
    // empty, the remaining tables wait for each other.
    auto ready =
        std::ranges::find_if(needs, [](const auto& entry) { return entry.second.empty(); });
    if (ready == needs.end()) throw CopyError{"the tables' foreign keys form a cycle"};
    // A copy, because the map entry that owns the name is erased before the name is last used.
    const std::string table = ready->first;
    order.push_back(table);
    needs.erase(ready);
    for (auto& [_, referenced] : needs) referenced.erase(table);
  }
  return order;
}

std::int64_t row_count(Db& db, const std::string& table) {
  return db.query("SELECT COUNT(*) AS n FROM " + identifier(table))
      .first([](Row row) { return row.get<std::int64_t>("n"); })
      .value_or(0);
}

void migrate_or_throw(Db& db, const char* which) {
  if (auto applied = migrate(db, shop_migrations()); !applied) {
    throw CopyError{std::string(which) + ": " + applied.error()};
  }
}

void copy_rows(Db& from, Db& to, const std::string& table, const std::vector<Column>& columns) {
  std::string names;
  std::string places;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) {
      names += ", ";
      places += ", ";
    }
    names += identifier(columns[i].name);
    places += "?" + std::to_string(i + 1);
  }
  // Sorts by the first listed column. For a table that refers to itself this puts parents first
  // only as long as that column is the key and parents have the lower keys.
  auto read = from.query("SELECT " + names + " FROM " + identifier(table) + " ORDER BY 1");
  // A fresh borrow per row: a statement is bound again only after its reset.
  const std::string insert =
      "INSERT INTO " + identifier(table) + " (" + names + ") VALUES (" + places + ")";
  while (read.next()) {
    Row row = read.row();
    auto write = to.query(insert);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Placeholders count from 1, columns from 0.
      const int place = static_cast<int>(i) + 1;
      const char* name = columns[i].name.c_str();
      // Values are read as optionals so that NULL arrives as NULL and not as 0 or an empty text.
      switch (columns[i].kind) {
        case Kind::kInteger: write.bind(place, row.get<std::optional<std::int64_t>>(name)); break;
        case Kind::kReal: write.bind(place, row.get<std::optional<double>>(name)); break;
        case Kind::kText: write.bind(place, row.get<std::optional<std::string>>(name)); break;
      }
    }
    write.run();
  }
}

// The row count and the sum of each integer column, as the store holds them now.
CopiedTable measure(Db& db, const std::string& table, const std::vector<Column>& columns) {
  CopiedTable out{.name = table, .rows = row_count(db, table)};
  for (const Column& column : columns) {
    // Other columns are covered by the row count alone; a difference in a text or real value does
    // not show here.
    if (column.kind != Kind::kInteger) continue;
    auto sum = db.query("SELECT " + db.dialect().bounded_sum(identifier(column.name), "4e18") +
                        " AS total FROM " + identifier(table))
                   .first([](Row row) { return row.get<std::int64_t>("total"); })
                   .value_or(0);
    out.sums.emplace_back(column.name, sum);
  }
  return out;
}

struct Trigger {
  std::string name;
  std::string table;
  std::string definition;
};

// Each definition is read while the triggers are still on, because trigger_on is handed it later
// to bring the trigger back.
std::vector<Trigger> triggers_of(Db& db) {
  std::vector<Trigger> triggers;
  auto query = db.query(db.dialect().triggers_query());
  while (query.next()) {
    Row row = query.row();
    Trigger trigger{row.get<std::string>("trigger_name"), row.get<std::string>("table_name"),
                    row.get<std::optional<std::string>>("definition").value_or("")};
    if (!plain_name(trigger.name) || !plain_name(trigger.table)) {
      throw CopyError{"unexpected trigger " + trigger.name};
    }
    triggers.push_back(std::move(trigger));
  }
  return triggers;
}

CopyReport copy_all(const Location& from, const Location& to,
                    const std::function<void(const CopiedTable&)>& progress) {
  {
    // The block closes the source's writer once it is migrated; from then on the source is used
    // only through a reader.
    Db source_writer(from, Mode::kWriter);
    migrate_or_throw(source_writer, "source");
  }
  Db target(to, Mode::kWriter);
  migrate_or_throw(target, "target");
  const auto tables = table_names(target);
  for (const auto& table : tables) {
    // The migration has just filled schema_migrations itself, so its rows do not make the target
    // count as used.
    if (table != "schema_migrations" && row_count(target, table) > 0) {
      throw CopyError{"the target already holds shop data (table " + table + ")"};
    }
  }

  Db source(from, Mode::kReader);
  std::map<std::string, std::vector<Column>> columns;
  {
    // Keeps the table check, the column lists and all row reads within one transaction on the
    // source.
    Transaction snapshot(source);
    if (table_names(source) != tables) throw CopyError{"the stores' tables differ"};
    for (const auto& table : tables) {
      columns[table] = columns_of(source, table);
      auto theirs = columns_of(target, table);
      // Compared as sets, since column order may differ between the stores; copy_rows names its
      // columns, so order does not matter there either.
      auto names = [](const std::vector<Column>& list) {
        std::set<std::string> out;
        for (const auto& column : list) out.insert(column.name);
        return out;
      };
      if (names(columns[table]) != names(theirs)) {
        throw CopyError{"the stores' columns of " + table + " differ"};
      }
    }

    Transaction write(target);
    const auto triggers = triggers_of(target);
    // A trigger firing on copied rows could write rows of its own on top of the copied ones.
    // Switching off and on again both happen inside the write transaction, so the committed target
    // has its triggers back.
    for (const auto& trigger : triggers)
      target.exec(target.dialect().trigger_off(trigger.name, trigger.table));
    for (const auto& table : in_reference_order(target, tables)) {
      if (table == "schema_migrations") continue;
      copy_rows(source, target, table, columns[table]);
      auto identities = target.query(target.dialect().identity_columns_query()).bind_all(table);
      // Collects the names first, so the catalog query has been read to its end before the resets
      // run.
      std::vector<std::string> generated;
      while (identities.next())
        generated.push_back(identities.row().get<std::string>("column_name"));
      for (const auto& column : generated) {
        if (!plain_name(column)) throw CopyError{"unexpected column name " + column};
        // Rows arrive with their ids given, which a generator need not notice. Without the reset,
        // a new row could be handed an id that is already taken.
        target.query(target.dialect().identity_reset(table, column)).run();
      }
    }
    for (const auto& trigger : triggers) {
      target.exec(target.dialect().trigger_on(trigger.name, trigger.table, trigger.definition));
    }
    write.commit();
  }

  // Compared after the commit, from what each store holds.
  CopyReport report;
  // A new transaction, so the source is measured as it stands now, and rows written to it since
  // the first snapshot count as a difference. A mismatch is found after the commit: the target
  // keeps its rows, and another run into it stops at the emptiness check.
  Transaction snapshot(source);
  for (const auto& table : tables) {
    CopiedTable theirs = measure(source, table, columns[table]);
    CopiedTable ours = measure(target, table, columns[table]);
    // Both sides were measured with the source's column list, so the sums line up pair by pair.
    if (ours.rows != theirs.rows || ours.sums != theirs.sums) {
      throw CopyError{"table " + table + " differs after the copy: " + std::to_string(theirs.rows) +
                      " rows in the source, " + std::to_string(ours.rows) + " in the target"};
    }
    if (progress) progress(ours);
    report.tables.push_back(std::move(ours));
  }
  return report;
}

}  // namespace

std::expected<CopyReport, std::string> copy_store(
    const Location& from, const Location& to,
    const std::function<void(const CopiedTable&)>& progress) {
  try {
    return copy_all(from, to, progress);
  } catch (const CopyError& e) {
    return std::unexpected(e.message);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace verbix::backend::store
