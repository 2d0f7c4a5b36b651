// The print queue's rules without a server: what an agent's failure report
// does to a job, and which reports fit which state.
#include "rules/print_queue.h"

#include <gtest/gtest.h>

namespace verbix::backend {
namespace {

// Both the claim time and the update time are filled in whatever the status, so a test can see
// whether a move clears the claim. The queue and finish times are not given here, so the values
// the tests find there come from the call being tested.
store::PrintJob job_in(const char* status, int attempts, int max_attempts = kDefaultMaxAttempts) {
  return store::PrintJob{.id = 1,
                         .target_device_id = 2,
                         .kind = "sale",
                         .status = status,
                         .attempt_count = attempts,
                         .max_attempts = max_attempts,
                         .created_at = "2026-01-01T09:00:00.000Z",
                         .claimed_at = "2026-01-01T09:00:01.000Z",
                         .updated_at = "2026-01-01T09:00:01.000Z"};
}

TEST(PrintRetryPolicy, AFailureRequeuesOnlyACertainRetryableJobWithAttemptsLeft) {
  struct Case {
    const char* what;
    bool retryable;
    bool uncertain;
    int attempts;
    const char* status;
  };
  // A fixed time lets the stamped times be compared exactly. It is four seconds after the job's
  // own times, so a stamp left over from the job cannot pass for a new one.
  const TimePoint now = parse_iso8601("2026-01-01T09:00:05Z").value();
  for (const Case& c : {
           // These rows rely on the default limit being five attempts. The fourth failure still
           // has one attempt left and goes back to the queue, while the fifth and sixth end the
           // job. A change of the default means changing these rows too.
           Case{"printer missing, first attempt", true, false, 1, "QUEUED"},
           Case{"printer missing, fourth attempt", true, false, 4, "QUEUED"},
           Case{"printer missing, last attempt", true, false, 5, "FAILED"},
           Case{"past the limit already", true, false, 6, "FAILED"},
           Case{"not retryable", false, false, 1, "FAILED"},
           Case{"uncertain", false, true, 1, "FAILED"},
           Case{"uncertain though called retryable", true, true, 1, "FAILED"},
       }) {
    SCOPED_TRACE(c.what);
    store::PrintJob job = job_in("STARTED", c.attempts);
    apply_failure(job, {"PRINTER_NOT_FOUND", "нет принтера", c.retryable, c.uncertain}, now);
    EXPECT_EQ(job.status, c.status);
    // A failure report does not count as an attempt itself, so the number must come out as it went
    // in.
    EXPECT_EQ(job.attempt_count, c.attempts);
    EXPECT_EQ(job.error_code, "PRINTER_NOT_FOUND");
    // The flag is kept on the job, and it wins over retryable: the last row sets both and still
    // ends in FAILED.
    EXPECT_EQ(job.uncertain, c.uncertain);
    if (job.status == std::string("QUEUED")) {
      EXPECT_EQ(job.queued_at, iso8601(now));
      // A job back in the queue must hold no claim and no finish time, or it would look taken or
      // done while it waits.
      EXPECT_FALSE(job.claimed_at.has_value());
      EXPECT_FALSE(job.finished_at.has_value());
    } else {
      EXPECT_EQ(job.finished_at, iso8601(now));
    }
  }
}

TEST(PrintRetryPolicy, ReportsAndRetriesFitOnlyTheirStates) {
  enum Report { kStarted, kCompleted, kFailed, kRetry };
  struct Case {
    const char* from;
    Report report;
    const char* to;  // nullptr: refused
  };
  const TimePoint now = parse_iso8601("2026-01-01T09:00:05Z").value();
  // Retryable, certain and used with a job on its first attempt, so an accepted failure report
  // leads to QUEUED in the table below and not to FAILED.
  const FailureReport certain{"PRINT_PREPARATION_FAILED", "нет настроек", true, false};
  // Repeating a started or completed report is accepted and leaves the status alone, so an agent
  // can send it again. A claimed job may complete or fail without having been reported started. A
  // retry by hand works only from FAILED and EXPIRED.
  for (const Case& c : {
           Case{"QUEUED", kStarted, nullptr},        Case{"CLAIMED", kStarted, "STARTED"},
           Case{"STARTED", kStarted, "STARTED"},     Case{"COMPLETED", kStarted, nullptr},
           Case{"QUEUED", kCompleted, nullptr},      Case{"CLAIMED", kCompleted, "COMPLETED"},
           Case{"STARTED", kCompleted, "COMPLETED"}, Case{"COMPLETED", kCompleted, "COMPLETED"},
           Case{"FAILED", kCompleted, nullptr},      Case{"QUEUED", kFailed, nullptr},
           Case{"CLAIMED", kFailed, "QUEUED"},       Case{"STARTED", kFailed, "QUEUED"},
           Case{"FAILED", kFailed, nullptr},         Case{"EXPIRED", kFailed, nullptr},
           Case{"FAILED", kRetry, "QUEUED"},         Case{"EXPIRED", kRetry, "QUEUED"},
           Case{"QUEUED", kRetry, nullptr},          Case{"STARTED", kRetry, nullptr},
           Case{"COMPLETED", kRetry, nullptr},
       }) {
    SCOPED_TRACE(std::string(c.from) + " report " + std::to_string(c.report));
    store::PrintJob job = job_in(c.from, 1);
    // Every report returns the same kind of result, so one variable serves all four branches.
    Checked<> moved;
    switch (c.report) {
      case kStarted: moved = report_started(job, now); break;
      case kCompleted: moved = report_completed(job, now); break;
      case kFailed: moved = report_failed(job, certain, now); break;
      case kRetry: moved = retry_by_hand(job, now); break;
    }
    if (c.to == nullptr) {
      ASSERT_FALSE(moved.has_value());
      EXPECT_EQ(moved.error().status, 409);
      EXPECT_EQ(moved.error().code, "PRINT_JOB_STATE");
      // A refusal must leave the status as it was, not only return an error.
      EXPECT_EQ(job.status, c.from);
    } else {
      EXPECT_TRUE(moved.has_value()) << moved.error().message;
      EXPECT_EQ(job.status, c.to);
    }
  }
}

}  // namespace
}  // namespace verbix::backend
