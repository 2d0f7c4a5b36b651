// The failure budgets behind sign-in throttling, on a fake clock: what a
// guesser gets out of them over a month, what someone who mistypes waits, and
// that the store's copy carries them over a restart.
#include "core/failure_budget.h"

#include <gtest/gtest.h>

#include "rules/sign_in_throttle.h"
#include "store/failure_budgets.h"
#include "store/migrations.h"
#include "support/temp_dir.h"

namespace verbix::backend {
namespace {

using namespace std::chrono_literals;

const TimePoint kStart = *parse_iso8601("2026-03-02T09:00:00Z");

// Someone with the password of the account that signs devices in, a new
// device and a new source address for every guess, trying a PIN the moment
// the budgets allow one. Answers when the last of `guesses` could be made.
TimePoint guessing_ends(int guesses) {
  FailureBudgets budgets;
  const Session account{.id = 1, .organisation_id = 1, .device_id = 1, .account_id = 7};
  TimePoint now = kStart;
  for (int made = 0; made < guesses;) {
    auto keys = pin_keys(Session{account},
                         "10.0." + std::to_string(made / 250) + "." + std::to_string(made % 250));
    if (auto opens = budgets.take(keys, now)) {
      now = *opens;  // the fake clock jumps to the moment entry opens
    } else {
      ++made;
    }
  }
  return now;
}

TEST(FailureBudgets, TryingEveryPinWithOneAccountTakesMoreThanAMonth) {
  static_assert(pin_guessing_time() > std::chrono::days(30));
  // The bound is what the budget really gives, not a figure beside it.
  EXPECT_EQ(guessing_ends(kPinCount) - kStart, pin_guessing_time());
  EXPECT_GT(guessing_ends(kPinCount) - kStart, std::chrono::days(34));
}

TEST(FailureBudgets, SomeoneWhoMistypesNeverWaitsLongerThanOneRefill) {
  for (BudgetRule rule :
       {kPinPerAccount, kPinPerAddress, kPasswordPerAccount, kPasswordPerAddress}) {
    SCOPED_TRACE(rule.refill.count());
    EXPECT_LE(rule.refill, 5min);
    FailureBudgets budgets;
    const BudgetKey key[] = {{"k", rule}};
    TimePoint now = kStart, last_try = kStart;
    for (int attempt = 0; attempt < 3 * rule.capacity; ++attempt) {
      if (auto opens = budgets.take(key, now)) {
        EXPECT_LE(*opens - last_try, rule.refill);
        now = *opens;
      } else {
        last_try = now;
      }
      now += 1s;  // typing the next one
    }
  }
}

TEST(FailureBudgets, ARightSecretGivesItsRoomBackAndTimeForgivesTheRest) {
  FailureBudgets budgets;
  const BudgetKey key[] = {{"k", {.capacity = 2, .refill = 1min}}};
  EXPECT_FALSE(budgets.take(key, kStart));
  budgets.give_back(key);  // that one was right
  EXPECT_FALSE(budgets.take(key, kStart));
  EXPECT_FALSE(budgets.take(key, kStart));
  EXPECT_EQ(budgets.take(key, kStart), kStart + 1min);
  EXPECT_FALSE(budgets.take(key, kStart + 1min));
  EXPECT_EQ(budgets.take(key, kStart + 1min), kStart + 2min);
}

TEST(FailureBudgets, ARefusalChargesNoneOfTheKeys) {
  FailureBudgets budgets;
  const BudgetKey tight{"tight", {.capacity = 1, .refill = 1min}};
  const BudgetKey roomy{"roomy", {.capacity = 2, .refill = 1min}};
  EXPECT_FALSE(budgets.take(std::span(&tight, 1), kStart));
  const BudgetKey both[] = {tight, roomy};
  EXPECT_EQ(budgets.take(both, kStart), kStart + 1min);
  // "roomy" was not charged by the refused attempt: still room for two.
  EXPECT_FALSE(budgets.take(std::span(&roomy, 1), kStart));
  EXPECT_FALSE(budgets.take(std::span(&roomy, 1), kStart));
}

TEST(FailureBudgets, AFloodOfMadeUpKeysKeepsMemoryBoundedAndTheSpentBudgets) {
  FailureBudgets budgets(100);
  const BudgetKey spent[] = {{"pin-account:7", kPinPerAccount}};
  while (!budgets.take(spent, kStart)) {
  }
  for (int i = 0; i < 1000; ++i) {
    const BudgetKey made_up[] = {{"login:1:nobody-" + std::to_string(i), kPasswordPerAccount}};
    EXPECT_FALSE(budgets.take(made_up, kStart));
  }
  EXPECT_TRUE(budgets.take(spent, kStart));
}

TEST(FailureBudgets, TheStoreCarriesBudgetsOverARestart) {
  verbix::test::TempDir dir;
  store::Db db(dir / "shop.sqlite", store::Mode::kWriter);
  ASSERT_TRUE(store::migrate(db, store::shop_migrations()));
  const BudgetKey spent[] = {{"pin-account:7", kPinPerAccount}};
  const BudgetKey light[] = {{"login:1:kassir", kPasswordPerAccount}};
  FailureBudgets before;
  while (!before.take(spent, kStart)) {
  }
  EXPECT_FALSE(before.take(light, kStart));
  store::save_failure_budgets(db, before.levels(spent), kStart);
  store::save_failure_budgets(db, before.levels(light), kStart);

  // Two minutes later the light one is forgiven and gone; the spent one is not.
  FailureBudgets after;
  auto kept = store::load_failure_budgets(db, kStart + 2min);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].key, "pin-account:7");
  after.restore(kept);
  EXPECT_EQ(after.take(spent, kStart + 2min), kStart + kPinPerAccount.refill);

  // Saving a forgiven budget removes its row.
  store::save_failure_budgets(db, {{BudgetLevel{"pin-account:7", kStart}}}, kStart + 1h);
  EXPECT_TRUE(store::load_failure_budgets(db, kStart).empty());
}

}  // namespace
}  // namespace verbix::backend
