// Diagnostic lines on stderr; stdout is kept for the lines tools wait for.
#pragma once

#include <string_view>

namespace verbix::backend {

void log_warning(std::string_view text);
void log_error(std::string_view text);

}  // namespace verbix::backend
