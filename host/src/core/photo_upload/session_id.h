// Session ids: random UUIDs (version 4), the only thing guarding an upload.
#pragma once

#include <string>

namespace verbix::photo_upload {

// Lower-case hyphenated, from the system's secure random source.
std::string new_session_id();

}  // namespace verbix::photo_upload
