/*
 * Unpacks the embedded PNG, decodes it into a pixbuf and sets that on windows; a step that fails
 * leaves the window as it was.
 */
#include "shell/window_icon.h"

#include "core/assets/asset_table.h"

namespace verbix::shell {

assets::AssetTable icon_assets();

namespace {

// Decoded on first use and kept for the life of the process.
GdkPixbuf* load_icon() {
  const auto table = icon_assets();
  const auto* entry = table.empty() ? nullptr : &table.front();
  // Looks at the first entry alone, so the icon must lead the table under exactly this path.
  if (entry == nullptr || entry->path != "icon.png") return nullptr;
  auto bytes = assets::decompress(*entry);
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns; this reference keeps the icon alive once the loader
    // is released.
    if (icon != nullptr) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace

void apply_window_icon(GtkWindow* window) {
  // Initialised once; a failed load stays null and is not tried again.
  static GdkPixbuf* const icon = load_icon();
  if (icon != nullptr) gtk_window_set_icon(window, icon);
}

}  // namespace verbix::shell
