// Ownership of GLib/GObject references.
#pragma once

#include <glib-object.h>

#include <memory>

namespace verbix::shell {

// Gives back one reference, so wrap only a reference you own; for a borrowed pointer use retain.
struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes an extra reference.
template <class T>
GObjectPtr<T> retain(T* p) {
  return GObjectPtr<T>(p != nullptr ? static_cast<T*>(g_object_ref(p)) : nullptr);
}

// For memory allocated by GLib, such as the text from jsc_value_to_json.
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace verbix::shell
