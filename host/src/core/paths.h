// Where the host keeps its files.
#pragma once

#include <filesystem>

namespace verbix {

// $XDG_DATA_HOME (default ~/.local/share) joined with the application
// identifier. Not created here.
std::filesystem::path default_data_dir();
// $XDG_CONFIG_HOME (default ~/.config) joined with the application identifier:
// per-user secrets that must not travel with a copy of the data folder.
std::filesystem::path default_config_dir();

}  // namespace verbix
