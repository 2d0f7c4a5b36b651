// Reading request bodies and query strings: what is accepted, and refusals
// that name the field in Russian.
#include "platform/fields.h"

#include <gtest/gtest.h>

namespace verbix::backend {
namespace {

// All five accessors run while the case list is being built, so the loop only compares errors that
// are already made. Each one must be a 400 that carries the field's path in `extra` as well as in
// the message.
TEST(Fields, RefusalsAreValidationErrorsNamingTheField) {
  // `paid` and `shiftId` are left out so that they read as missing. The blank `name` must get the
  // same answer as an absent one.
  json body = {{"qty", "two"},
               {"items", json::array({{{"price", 100}}, {{"price", true}}, 5})},
               {"name", "  "}};
  Fields fields = Fields::body(body);
  struct Case {
    ApiError error;
    const char* field;
    const char* message;
  };
  // One element that is not an object refuses the whole list. Positions count from zero, so the
  // bare 5 is `items.2`; the wrong `price` in `items.1` is not what gets reported here.
  auto items = fields.records("items");
  for (const Case& c : {
           Case{fields.required<double>("qty").error(), "qty", "Поле «qty» должно быть числом"},
           Case{fields.required<bool>("paid").error(), "paid", "Не указано поле «paid»"},
           Case{fields.text("name").error(), "name", "Не указано поле «name»"},
           Case{items.error(), "items.2", "Поле «items.2» должно быть объектом"},
           Case{fields.id("shiftId").error(), "shiftId", "Не указано поле «shiftId»"},
       }) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.status, 400);
    EXPECT_EQ(c.error.code, "VALIDATION_ERROR");
    EXPECT_EQ(c.error.message, c.message);
    EXPECT_EQ(c.error.extra["field"], c.field);
  }
  // Without the 5 the list is accepted, and the `true` price is refused only when that record's
  // field is read. The record remembers where it came from, hence `items.1.price`.
  json good = {{"items", json::array({{{"price", 100}}, {{"price", true}}})}};
  auto lines = Fields::body(good).records("items").value();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].required<std::int64_t>("price").value(), 100);
  EXPECT_EQ(lines[1].required<std::int64_t>("price").error().message,
            "Поле «items.1.price» должно быть целым числом");
}

TEST(Fields, IdsArriveAsNumbersOrDigitTexts) {
  struct Case {
    json value;
    std::optional<std::int64_t> id;
  };
  // An id must be a positive whole number. Spaces around the digits are tolerated, but "4a" is
  // refused whole instead of being read as 4, and the twenty-digit text does not fit 64 bits.
  for (const Case& c :
       {Case{42, 42}, Case{"42", 42}, Case{" 7 ", 7}, Case{0, std::nullopt}, Case{-3, std::nullopt},
        Case{"local-sale-1", std::nullopt}, Case{"4a", std::nullopt}, Case{"", std::nullopt},
        Case{4.5, std::nullopt}, Case{"99999999999999999999", std::nullopt}}) {
    SCOPED_TRACE(c.value.dump());
    json body = {{"id", c.value}};
    auto id = Fields::body(body).id("id");
    EXPECT_EQ(id.has_value(), c.id.has_value());
    if (c.id) {
      EXPECT_EQ(*id, *c.id);
    } else {
      EXPECT_EQ(id.error().extra["field"], "id");
    }
  }
  // A null optional id is a successful answer holding no id, not a refusal.
  json empty = {{"id", nullptr}};
  EXPECT_EQ(Fields::body(empty).optional_id("id").value(), std::nullopt);
}

TEST(Fields, QueryStringsReadNumbersFromTextAndBodiesDoNot) {
  json query = {{"limit", "200"}, {"since", "15"}, {"q", "роза"}};
  Fields q = Fields::query(query);
  EXPECT_EQ(q.required<std::uint32_t>("limit").value(), 200u);
  EXPECT_EQ(q.value_or<std::int64_t>("offset", 0).value(), 0);
  EXPECT_EQ(q.required<std::string>("q").value(), "роза");
  // The same JSON read as a body is refused: whether "200" counts as a number depends on how the
  // Fields was made, not on the data.
  EXPECT_EQ(Fields::body(query).required<std::uint32_t>("limit").error().message,
            "Поле «limit» должно быть целым неотрицательным числом");
}

TEST(Fields, MoneyBecomesTheSmallestUnit) {
  // The second argument of `money` is the number of decimal places: 12.35 with 2 gives 1235, while
  // 12500 with 0 stays as it is. 12.35 has no exact binary form, yet the result must be exactly
  // 1235.
  json body = {{"sum", 12500}, {"usd", 12.35}, {"bad", "x"}};
  Fields fields = Fields::body(body);
  EXPECT_EQ(fields.money("sum", 0).value(), 12500);
  EXPECT_EQ(fields.money("usd", 2).value(), 1235);
  EXPECT_EQ(fields.money("bad", 0).error().message, "Поле «bad» должно быть суммой (числом)");
  EXPECT_EQ(fields.optional_money("none", 0).value(), std::nullopt);
}

}  // namespace
}  // namespace verbix::backend
