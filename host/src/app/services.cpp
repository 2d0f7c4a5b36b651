/*
 * Puts one object of each service type into the ManagedState it is given, under its own type, so
 * that commands can fetch it from there, as api_request does with get<ApiClient>().
 */
#include "app/services.h"

#include "core/api_bridge/api_client.h"
#include "core/customer_display/display_state.h"
#include "core/photo_upload/photo_upload_state.h"
#include "core/printing/cups_spooler.h"
#include "core/printing/send_to_printer.h"
#include "core/update/manager.h"

namespace verbix {

void install_services(ManagedState& state) {
  state.emplace<api_bridge::ApiClient>();
  state.emplace<printing::PrintDevices>(std::make_shared<printing::CupsSpooler>(),
                                        printing::kNetworkTimeout);
  state.emplace<update::UpdateManager>(update::compiled_config());
  state.emplace<photo_upload::PhotoUploadState>();
  state.emplace<customer_display::CustomerDisplayState>();
}

}  // namespace verbix
