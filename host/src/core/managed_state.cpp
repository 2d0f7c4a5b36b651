/*
 * Turns a mangled C++ type name into a readable one, or returns it unchanged when it cannot be
 * demangled.
 */
#include "core/managed_state.h"

#include <cxxabi.h>

#include <cstdlib>

namespace verbix {

std::string ManagedState::demangle(const char* mangled) {
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : mangled;
  // The demangler allocates with malloc; free also accepts the null of a failed call.
  std::free(readable);
  return name;
}

}  // namespace verbix
