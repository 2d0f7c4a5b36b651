// Reading a receipt settings record a till sends: known fields checked and
// kept, the rest of the branch's record untouched.
#include "wire/receipt_settings_record.h"

#include <gtest/gtest.h>

namespace verbix::backend {
namespace {

TEST(ReceiptSettingsRecord, FieldsOfTheWrongKindAreRefusedByName) {
  struct Case {
    json sent;
    // The path of the refused value, with dots between levels and rows counted from 0: in
    // templateRows the first row is valid, so the error names row 1. A wrong entry in hiddenBlocks
    // is reported under the name of the whole list.
    const char* field;
  };
  for (const Case& c : {
           Case{{{"paperWidthMm", 70}}, "paperWidthMm"},
           Case{{{"paperWidthMm", "80"}}, "paperWidthMm"},
           Case{{{"receiptLanguage", "de"}}, "receiptLanguage"},
           Case{{{"boldText", "yes"}}, "boldText"},
           Case{{{"topText", 5}}, "topText"},
           Case{{{"hiddenBlocks", json::array({"qr", 1})}}, "hiddenBlocks"},
           Case{{{"logoLayout", "big"}}, "logoLayout"},
           Case{{{"qrLayout", {{"widthMm", "wide"}}}}, "qrLayout.widthMm"},
           Case{{{"templateRows", json::array({{{"type", "text"}}, {{"visible", "no"}}})}},
                "templateRows.1.visible"},
           Case{{{"templateRows", json::array({"divider"})}}, "templateRows.0"},
       }) {
    SCOPED_TRACE(c.sent.dump());
    // The settings merged into are the defaults, and each row sends a single field, so the refusal
    // must come from that field.
    auto merged =
        merge_receipt_settings(default_receipt_settings("Verbix", ""), Fields::body(c.sent));
    ASSERT_FALSE(merged.has_value());
    EXPECT_EQ(merged.error().status, 400);
    EXPECT_EQ(merged.error().extra["field"], c.field);
  }
}

TEST(ReceiptSettingsRecord, SentFieldsReplaceTheirOwnAndNothingElse) {
  json base = default_receipt_settings("Цветы", "Самарканд");
  // This differs from what the record is built with below only in being stored earlier, so it
  // shows that a field not sent keeps its stored value.
  base["topText"] = "Было";
  json sent = {{"boldText", true},
               {"paperWidthMm", 100},
               {"website", nullptr},  // null leaves the field as it was
               {"qrLayout", {{"widthMm", 30}, {"fit", "cover"}, {"colour", "red"}}},
               {"templateRows",
                json::array({{{"type", "field"}, {"source", "phone"}, {"bold", true}, {"x", 1}}})},
               {"id", "77"},
               {"unknown", true}};
  json merged = merge_receipt_settings(base, Fields::body(sent)).value();
  // Starting from the stored record makes the comparison cover every field, so one changed by
  // accident fails the test. The id and the unknown key are absent because they must not be taken
  // over.
  json expected = base;
  expected["boldText"] = true;
  expected["paperWidthMm"] = 100;
  // Unknown keys are dropped inside nested values as well: the colour here and the x of the
  // template row below.
  expected["qrLayout"] = {{"widthMm", 30}, {"fit", "cover"}};
  expected["templateRows"] =
      json::array({{{"type", "field"}, {"source", "phone"}, {"bold", true}}});
  EXPECT_EQ(merged, expected);
}

}  // namespace
}  // namespace verbix::backend
