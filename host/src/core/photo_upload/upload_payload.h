// Reading the phone's JSON body. The body can be 18 MiB from anyone on the
// shop network, so it is read as a stream of events and only the image texts
// are kept: no tree of the whole body, a cap on nesting and on the number of
// values, and memory that stays a small multiple of the body's size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::photo_upload {

// Our page sends {"imageDataUrls":[...]}: depth 2 and a handful of values.
// The caps leave room for other fields without letting a body cost more.
inline constexpr std::size_t kMaxPayloadDepth = 16;
inline constexpr std::size_t kMaxPayloadValues = 1024;

// The images a body offers, in order, at most kMaxImages; nothing when the body is
// not an upload: not a JSON object, an image field of the wrong type, or over
// the caps above. An empty list means "an upload without a valid image".
std::optional<std::vector<std::string>> read_upload_payload(std::string_view body);

}  // namespace verbix::photo_upload
