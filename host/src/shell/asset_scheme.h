// The app:// scheme: compiled-in assets for GET, and the binary command path
// (POST /__verbix/invoke/<name>) for large byte buffers from the page.
#pragma once

#include <webkit2/webkit2.h>

#include "core/assets/asset_table.h"

namespace verbix::shell {

class Bridge;
class GtkShell;

class AssetScheme {
 public:
  AssetScheme(assets::AssetTable table, GtkShell& shell, Bridge& bridge)
      : table_(table), shell_(shell), bridge_(bridge) {}
  // Registers "app" on the context; this object must outlive the context.
  void install(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_asset(WebKitURISchemeRequest* request, const char* path);
  void serve_invoke(WebKitURISchemeRequest* request, std::string name);

  assets::AssetTable table_;
  GtkShell& shell_;
  Bridge& bridge_;
};

}  // namespace verbix::shell
