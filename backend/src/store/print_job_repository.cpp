/*
 * Moves print jobs between PrintJob structs and rows of print_jobs. A job gets its id on insert,
 * is read back by one of the lookups, changed in memory by the caller, and stored again with
 * update_print_job; no status is chosen here. The lookups that return whole jobs share read_job,
 * so a new column has to be added there as well as in the insert. Each lookup takes the
 * organisation id and puts it in its WHERE clause, so a row of another organisation looks the same
 * as a missing one.
 */
#include "store/print_job_repository.h"

namespace verbix::backend::store {
namespace {

// Columns are fetched by name, so their order in the table doesn't matter, but each one named here
// must be in the result. That is why the queries that use this function select *, while
// last_job_of_sale, which selects only id, has a reader of its own.
PrintJob read_job(const Row& row) {
  // Designated initialisers must follow the order in which PrintJob declares its fields, so a
  // field moved in the struct has to move here too. Columns that may be NULL are read as
  // optionals, which keeps "not set" apart from zero, false or an empty string.
  return PrintJob{
      .id = row.get<std::int64_t>("id"),
      .organisation_id = row.get<std::int64_t>("organisation_id"),
      .branch_id = row.get<std::optional<std::int64_t>>("branch_id"),
      .target_device_id = row.get<std::int64_t>("target_device_id"),
      .target_register_id = row.get<std::optional<std::int64_t>>("target_register_id"),
      .source_device_id = row.get<std::optional<std::int64_t>>("source_device_id"),
      .sale_id = row.get<std::optional<std::int64_t>>("sale_id"),
      .reprint_of_job_id = row.get<std::optional<std::int64_t>>("reprint_of_job_id"),
      .kind = row.get<std::string>("kind"),
      .status = row.get<std::string>("status"),
      .attempt_count = row.get<int>("attempt_count"),
      .max_attempts = row.get<int>("max_attempts"),
      .payload = row.get<json>("payload"),
      .error_code = row.get<std::optional<std::string>>("error_code"),
      .error = row.get<std::optional<std::string>>("error"),
      .retryable = row.get<std::optional<bool>>("retryable"),
      .uncertain = row.get<std::optional<bool>>("uncertain"),
      .created_at = row.get<std::string>("created_at"),
      .queued_at = row.get<std::optional<std::string>>("queued_at"),
      .claimed_at = row.get<std::optional<std::string>>("claimed_at"),
      .started_at = row.get<std::optional<std::string>>("started_at"),
      .finished_at = row.get<std::optional<std::string>>("finished_at"),
      .updated_at = row.get<std::string>("updated_at"),
  };
}

// Takes a query that is already bound and runs it to its end, keeping the order of the SQL's ORDER
// BY. No rows gives an empty vector.
std::vector<PrintJob> read_all(Query& query) {
  std::vector<PrintJob> out;
  while (query.next()) out.push_back(read_job(query.row()));
  return out;
}

}  // namespace

// Whatever id the caller left in the job is ignored, because the column list leaves id out and the
// database assigns it. The 22 columns, the placeholders and the bound values match by position
// alone: a new column needs the same place in all three.
void insert_print_job(Db& db, PrintJob& job) {
  db.query(
        "INSERT INTO print_jobs (organisation_id, branch_id, target_device_id, target_register_id,"
        " source_device_id, sale_id, reprint_of_job_id, kind, status, attempt_count, max_attempts,"
        " payload, error_code, error, retryable, uncertain, created_at, queued_at, claimed_at,"
        " started_at, finished_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,"
        " ?19, ?20, ?21, ?22)")
      .bind_all(job.organisation_id, job.branch_id, job.target_device_id, job.target_register_id,
                job.source_device_id, job.sale_id, job.reprint_of_job_id, job.kind, job.status,
                job.attempt_count, job.max_attempts, job.payload, job.error_code, job.error,
                job.retryable, job.uncertain, job.created_at, job.queued_at, job.claimed_at,
                job.started_at, job.finished_at, job.updated_at)
      .run();
  // Read straight after the insert, since another insert on this connection would change what it
  // returns.
  job.id = db.last_insert_id();
}

// Kind, payload, sale, branch, devices and register are left out of the SET list, so changes to
// them in memory are not stored. The optionals are written as they stand: a job that is tried
// again keeps its old error or finished_at unless the caller resets them first. An id that matches
// no row changes nothing, and the caller isn't told.
void update_print_job(Db& db, const PrintJob& job) {
  // The id is ?1 although it stands last in the SQL, because numbered placeholders follow the
  // order of bind_all and not that of the text.
  db.query(
        "UPDATE print_jobs SET status = ?2, attempt_count = ?3, max_attempts = ?4,"
        " error_code = ?5, error = ?6, retryable = ?7, uncertain = ?8, queued_at = ?9,"
        " claimed_at = ?10, started_at = ?11, finished_at = ?12, updated_at = ?13 WHERE id = ?1")
      .bind_all(job.id, job.status, job.attempt_count, job.max_attempts, job.error_code, job.error,
                job.retryable, job.uncertain, job.queued_at, job.claimed_at, job.started_at,
                job.finished_at, job.updated_at)
      .run();
}

std::optional<PrintJob> find_print_job(Db& db, std::int64_t organisation_id, std::int64_t id) {
  return db.query("SELECT * FROM print_jobs WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(id, organisation_id)
      .first(read_job);
}

// Only looks: the job stays QUEUED, so a second call returns the same one until update_print_job
// stores another status. Jobs with equal queued_at are settled by id; if jobs 12 and 15 were
// queued at the same moment, 12 comes first.
std::optional<PrintJob> first_queued_job(Db& db, std::int64_t organisation_id,
                                         std::int64_t device_id) {
  return db
      .query(
          "SELECT * FROM print_jobs WHERE target_device_id = ?1 AND status = 'QUEUED'"
          " AND organisation_id = ?2 ORDER BY queued_at, id LIMIT 1")
      .bind_all(device_id, organisation_id)
      .first(read_job);
}

// One row can meet several of the three OR conditions and is still returned once. For device 7 and
// branch 3 that means jobs aimed at 7, jobs sent by 7, and jobs of branch 3 whatever their device.
std::vector<PrintJob> list_print_jobs(Db& db, std::int64_t organisation_id, std::int64_t device_id,
                                      std::optional<std::int64_t> branch_id, int limit) {
  // The brackets around the ORs matter: AND binds tighter, so without them the last two conditions
  // would match rows of any organisation. With no branch given, branch_id is compared with NULL,
  // which is never true, and only the two device conditions count.
  auto query = db.query(
      "SELECT * FROM print_jobs WHERE organisation_id = ?1"
      " AND (target_device_id = ?2 OR source_device_id = ?2 OR branch_id = ?3)"
      " ORDER BY id DESC LIMIT ?4");
  query.bind_all(organisation_id, device_id, branch_id, limit);
  return read_all(query);
}

// Newest means the highest id. Kind and status aren't tested, so a reprint counts too: if sale 5
// has job 10 and its reprint 14, the answer is 14. A sale without jobs gives nullopt.
std::optional<std::int64_t> last_job_of_sale(Db& db, std::int64_t organisation_id,
                                             std::int64_t sale_id) {
  return db
      .query(
          "SELECT id FROM print_jobs WHERE organisation_id = ?1 AND sale_id = ?2"
          " ORDER BY id DESC LIMIT 1")
      .bind_all(organisation_id, sale_id)
      .first([](Row row) { return row.get<std::int64_t>("id"); });
}

// Each status is measured against its own time, so a job queued long ago but claimed just now is
// not stale. The limits are inclusive, and a row whose time is NULL never matches.
std::vector<PrintJob> stale_print_jobs(Db& db, std::int64_t organisation_id,
                                       const StaleBefore& before) {
  // The limits are strings compared with the stored times, so they have to be written in the same
  // format as those times for <= to mean "not later than".
  auto query = db.query(
      "SELECT * FROM print_jobs WHERE organisation_id = ?1 AND ("
      " (status = 'QUEUED' AND queued_at <= ?2) OR (status = 'CLAIMED' AND claimed_at <= ?3)"
      " OR (status = 'STARTED' AND started_at <= ?4)) ORDER BY id");
  query.bind_all(organisation_id, before.queued, before.claimed, before.started);
  return read_all(query);
}

// The user's active flag isn't looked at, so the name of someone who has been deactivated is still
// found.
std::optional<std::string> staff_name(Db& db, std::int64_t organisation_id, std::int64_t user_id) {
  return db.query("SELECT full_name FROM users WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(user_id, organisation_id)
      .first([](Row row) { return row.get<std::string>("full_name"); });
}

}  // namespace verbix::backend::store
