// Writes the names of the host's commands, in registration order, as a JSON
// list to the file named by the first argument.
#include <fstream>
#include <iostream>

#include "app/command_registry.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: command_names OUTPUT.json\n";
    return 2;
  }
  verbix::json names = verbix::json::array();
  for (const auto& command : verbix::command_table().commands()) names.push_back(command.name);
  std::ofstream out(argv[1], std::ios::trunc);
  out << names.dump(2) << "\n";
  out.close();
  if (!out) {
    std::cerr << "command_names: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
