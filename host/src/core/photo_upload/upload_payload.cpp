#include "core/photo_upload/upload_payload.h"

#include <nlohmann/json.hpp>

#include "core/photo_upload/session_store.h"

namespace verbix::photo_upload {
namespace {

using Json = nlohmann::json;

bool is_image_data_url(std::string_view s) {
  return s.starts_with("data:image/") && s.find(',') != std::string_view::npos;
}

// Events of the JSON reader. Returning false stops the reading at once.
class PayloadEvents {
 public:
  bool null() { return accept(Kind::kNull); }
  bool boolean(bool) { return accept(Kind::kOther); }
  bool number_integer(Json::number_integer_t) { return accept(Kind::kOther); }
  bool number_unsigned(Json::number_unsigned_t) { return accept(Kind::kOther); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return accept(Kind::kOther); }
  bool binary(Json::binary_t&) { return false; }

  bool string(Json::string_t& s) {
    if (!accept(Kind::kText)) return false;
    if (in_list_) {
      if (list_.size() < kMaxImages && is_image_data_url(s)) list_.push_back(std::move(s));
    } else if (depth_ == 1 && field_ == Field::kSingle) {
      single_ = std::move(s);
    }
    return true;
  }

  bool key(Json::string_t& k) {
    if (++values_ > kMaxPayloadValues) return false;
    if (depth_ != 1) return true;
    // A repeated key replaces the earlier member, as it does in a parsed object.
    if (k == "imageDataUrls") {
      field_ = Field::kList;
      list_present_ = false;
      list_.clear();
    } else if (k == "imageDataUrl") {
      field_ = Field::kSingle;
      single_.reset();
    } else {
      field_ = Field::kNone;
    }
    return true;
  }

  bool start_object(std::size_t) { return accept(Kind::kObject) && ++depth_ <= kMaxPayloadDepth; }
  bool end_object() {
    --depth_;
    return true;
  }

  bool start_array(std::size_t) {
    if (!accept(Kind::kArray)) return false;
    if (depth_ == 1 && field_ == Field::kList) in_list_ = list_present_ = true;
    return ++depth_ <= kMaxPayloadDepth;
  }
  bool end_array() {
    in_list_ = false;  // the list holds no arrays, so this closes it when it is open
    --depth_;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  // The list when the body has one, else the single image.
  std::vector<std::string> images() && {
    if (list_present_) return std::move(list_);
    if (single_ && is_image_data_url(*single_)) return {std::move(*single_)};
    return {};
  }

 private:
  enum class Kind { kNull, kText, kOther, kArray, kObject };
  // The member of the top object being read: one of the two image fields, or
  // anything else (skipped, whatever it holds).
  enum class Field { kNone, kList, kSingle };

  // Whether a value of this kind may stand here; every value counts.
  bool accept(Kind kind) {
    if (++values_ > kMaxPayloadValues) return false;
    if (depth_ == 0) return kind == Kind::kObject;
    if (in_list_) return kind == Kind::kText;
    if (depth_ == 1 && field_ == Field::kList) return kind == Kind::kNull || kind == Kind::kArray;
    if (depth_ == 1 && field_ == Field::kSingle) return kind == Kind::kNull || kind == Kind::kText;
    return true;
  }

  std::size_t depth_ = 0;  // open objects and arrays
  std::size_t values_ = 0;
  Field field_ = Field::kNone;
  bool in_list_ = false;  // directly inside the imageDataUrls array
  bool list_present_ = false;
  std::vector<std::string> list_;
  std::optional<std::string> single_;
};

}  // namespace

std::optional<std::vector<std::string>> read_upload_payload(std::string_view body) {
  PayloadEvents events;
  if (!Json::sax_parse(body.begin(), body.end(), &events)) return std::nullopt;
  return std::move(events).images();
}

}  // namespace verbix::photo_upload
