// Text for the printer's PC866 code table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::printing {

// Appends `utf8` encoded as IBM866. A character the code page lacks becomes
// its decimal numeric character reference ("&#8364;"), so nothing is dropped.
void append_ibm866(std::vector<std::uint8_t>& out, std::string_view utf8);
std::vector<std::uint8_t> encode_ibm866(std::string_view utf8);

}  // namespace verbix::printing
