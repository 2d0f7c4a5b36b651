import type { Unlisten } from './bridge';
import type { HostChannel } from './channel';
import { requirePrinted } from './printFailure';
import type {
  ApiRequestInput,
  ApiRequestResult,
  AppUpdateStatus,
  ClosePermissionResult,
  CustomerDisplayOpenInput,
  CustomerDisplayOpenResult,
  CustomerDisplayStatus,
  DeviceIdentity,
  DisplayMonitor,
  EscPosInput,
  LabelRasterPrintOptions,
  NativeActionResult,
  NetworkAnchorChallengeInput,
  NetworkAnchorIdentity,
  NetworkAnchorSignature,
  OkResult,
  PhotoUploadSession,
  PrinterInfo,
  PrintOutcome,
  RasterPrintOptions,
  StoragePath,
  TextInput,
  UploadedPhotos,
  WindowActionResult,
  WindowDisplayState,
} from './types';

// Everything the UI may ask of the desktop host, one thin function per host command or event.
// Only exists when the page runs inside the host; callers check for it (or for one function).
export interface HostAdapter {
  openTouchKeyboard(): Promise<boolean>;
  openAnyDesk(): Promise<NativeActionResult>;
  getDeviceIdentity(): Promise<DeviceIdentity>;
  getNetworkAnchorIdentity(): Promise<NetworkAnchorIdentity>;
  signNetworkAnchorChallenge(input: NetworkAnchorChallengeInput): Promise<NetworkAnchorSignature>;

  readOfflineData(): Promise<unknown>;
  writeOfflineData(value: unknown): Promise<StoragePath>;
  readPosSession(): Promise<unknown>;
  writePosSession(value: unknown): Promise<StoragePath>;
  clearPosSession(): Promise<StoragePath>;

  minimizeWindow(): Promise<WindowActionResult>;
  maximizeWindow(): Promise<WindowDisplayState>;
  restoreWindow(): Promise<WindowDisplayState>;
  getWindowDisplayMode(): Promise<WindowDisplayState>;
  toggleWindowDisplayMode(): Promise<WindowDisplayState>;
  closeWindow(): Promise<WindowActionResult>;
  markWindowReady(): Promise<WindowActionResult>;
  setClosePermission(allowed: boolean): Promise<ClosePermissionResult>;
  onCloseDenied(listener: () => void): Unlisten;

  getCustomerDisplayMonitors(): Promise<DisplayMonitor[]>;
  getCustomerDisplayStatus(input: CustomerDisplayOpenInput): Promise<CustomerDisplayStatus>;
  openCustomerDisplay(input: CustomerDisplayOpenInput): Promise<CustomerDisplayOpenResult>;
  closeCustomerDisplay(): Promise<OkResult>;
  publishCustomerDisplayState(snapshot: unknown): Promise<OkResult>;
  getCustomerDisplayState(): Promise<unknown>;
  onCustomerDisplayState(listener: (snapshot: unknown) => void): Unlisten;

  apiRequest(input: ApiRequestInput): Promise<ApiRequestResult>;

  getPrinters(): Promise<PrinterInfo[]>;
  // These throw PrintFailedError when no printer took the job.
  printReceiptEscPos(input: EscPosInput): Promise<PrintOutcome>;
  printReceiptText(input: TextInput): Promise<PrintOutcome>;
  // Already-rendered RGBA pixels, sent over the binary path.
  printReceiptRaster(input: RasterPrintOptions, pixels: Uint8Array): Promise<PrintOutcome>;
  printLabelRaster(input: LabelRasterPrintOptions, pixels: Uint8Array): Promise<PrintOutcome>;

  getAppUpdateStatus(): Promise<AppUpdateStatus>;
  checkForAppUpdate(): Promise<AppUpdateStatus>;
  installAppUpdate(): Promise<AppUpdateStatus>;
  onAppUpdateStatus(listener: (status: AppUpdateStatus) => void): Unlisten;

  startPhotoUploadSession(): Promise<PhotoUploadSession>;
  consumeUploadedPhoto(sessionId: string): Promise<UploadedPhotos | null>;
}

export const HOST_EVENTS = {
  closeDenied: 'window:close-denied',
  customerDisplayState: 'customer-display:state',
  appUpdateStatus: 'app-update:status',
} as const;

export function createHostAdapter(host: HostChannel): HostAdapter {
  const call = <T>(command: string, args?: Record<string, unknown>) => host.call<T>(command, args);

  return {
    openTouchKeyboard: () => call('touch_keyboard_open'),
    openAnyDesk: () => call('anydesk_open'),
    getDeviceIdentity: () => call('device_identity_get'),
    getNetworkAnchorIdentity: () => call('network_anchor_identity'),
    signNetworkAnchorChallenge: (input) => call('network_anchor_sign', { input }),

    readOfflineData: () => call('offline_data_read'),
    // Offline data runs to megabytes: it goes as JSON text over the binary path,
    // which the host writes as it stands instead of parsing and re-serialising it.
    writeOfflineData: (value) =>
      host.callBinary<StoragePath>(
        'offline_data_write',
        {},
        new TextEncoder().encode(JSON.stringify(value === undefined ? null : value)),
      ),
    readPosSession: () => call('pos_session_read'),
    writePosSession: (value) => call('pos_session_write', { value }),
    clearPosSession: () => call('pos_session_clear'),

    minimizeWindow: () => call('window_minimize'),
    maximizeWindow: () => call('window_maximize'),
    restoreWindow: () => call('window_restore'),
    getWindowDisplayMode: () => call('window_get_display_mode'),
    toggleWindowDisplayMode: () => call('window_toggle_display_mode'),
    closeWindow: () => call('window_close'),
    markWindowReady: () => call('window_mark_ready'),
    setClosePermission: (allowed) => call('window_set_close_permission', { allowed }),
    onCloseDenied: (listener) => host.subscribe(HOST_EVENTS.closeDenied, () => listener()),

    getCustomerDisplayMonitors: () => call('customer_display_monitors'),
    getCustomerDisplayStatus: (input) => call('customer_display_status', { input }),
    openCustomerDisplay: (input) => call('customer_display_open', { input }),
    closeCustomerDisplay: () => call('customer_display_close'),
    publishCustomerDisplayState: (snapshot) => call('customer_display_publish', { snapshot }),
    getCustomerDisplayState: () => call('customer_display_get_state'),
    onCustomerDisplayState: (listener) => host.subscribe(HOST_EVENTS.customerDisplayState, listener),

    apiRequest: (input) => call('api_request', { input }),

    getPrinters: () => call('printers_list'),
    printReceiptEscPos: async (input) =>
      requirePrinted(await call<PrintOutcome>('receipt_print_escpos', { input }), 'file'),
    printReceiptText: async (input) =>
      requirePrinted(await call<PrintOutcome>('receipt_print_text', { input }), 'file'),
    printReceiptRaster: async (input, pixels) =>
      requirePrinted(
        await host.callBinary<PrintOutcome>('receipt_print_raster', { input }, pixels),
        'receipt',
      ),
    printLabelRaster: async (input, pixels) =>
      requirePrinted(
        await host.callBinary<PrintOutcome>('label_print_raster', { input }, pixels),
        'receipt',
      ),

    getAppUpdateStatus: () => call('app_update_get_status'),
    checkForAppUpdate: () => call('app_update_check'),
    installAppUpdate: () => call('app_update_install'),
    onAppUpdateStatus: (listener) =>
      host.subscribe(HOST_EVENTS.appUpdateStatus, (payload) => listener(payload as AppUpdateStatus)),

    startPhotoUploadSession: () => call('photo_upload_start'),
    consumeUploadedPhoto: (sessionId) => call('photo_upload_consume', { sessionId }),
  };
}
