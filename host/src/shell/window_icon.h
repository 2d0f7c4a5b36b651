// The application icon, compiled in and decoded once.
#pragma once

#include <gtk/gtk.h>

namespace verbix::shell {

// Sets the icon on a top-level window; without a usable icon the window keeps
// the system's default.
void apply_window_icon(GtkWindow* window);

}  // namespace verbix::shell
