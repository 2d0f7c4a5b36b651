// Records exchanged with the desktop host. Field names and optionality follow what the host
// sends: optional keys are absent rather than null.

// Window commands.
export interface WindowActionResult {
  ok: boolean;
  reason?: 'forbidden';
}

export type WindowDisplayMode = 'fullscreen' | 'windowed';

export interface WindowDisplayState {
  ok: true;
  mode: WindowDisplayMode;
  fullscreen: boolean;
  maximized: boolean;
}

export interface ClosePermissionResult {
  ok: true;
  allowed: boolean;
}

// Results shared by several commands.
export interface NativeActionResult {
  ok: boolean;
  error?: string;
}

export interface StoragePath {
  path: string;
}

// Device identity.
export interface DeviceIdentity {
  deviceKey: string;
  deviceName: string;
  platform: string;
  deviceType: string;
  osName: string;
  appVersion: string;
}

// Network anchor.
export interface NetworkAnchorIdentity {
  publicKey: string;
  keyId: string;
}

export interface NetworkAnchorChallengeInput {
  challengeId: string;
  nonce: string;
  organizationId: string;
  branchId: string;
  registerId: string;
  mobileDeviceId: string;
  mobileSessionId: string;
  anchorDeviceId: string;
}

export interface NetworkAnchorSignature {
  signature: string;
  keyId: string;
}

// API bridge.
export type ApiMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export interface ApiRequestInput {
  url: string;
  method?: ApiMethod;
  headers?: Record<string, string>;
  body?: string;
}

export interface ApiRequestResult {
  ok: boolean;
  status: number;
  statusText: string;
  body: string;
  headers: Record<string, string>;
}

// Printing: where a job goes.
export interface PrintTarget {
  deviceName?: string;
  host?: string;
  port?: number;
  copies?: number;
}

export type PrintMethod = 'network' | 'windows-raw' | 'fallback-log' | 'validation';

export interface PrintOutcome {
  ok: boolean;
  method: PrintMethod;
  deviceName?: string;
  fallbackPath?: string;
  bytes: number;
  error?: string;
}

export interface PrinterInfo {
  name: string;
  displayName: string;
  status: number;
  isDefault: boolean;
}

// Structured ESC/POS receipt.
export interface ReceiptItem {
  name: string;
  qty?: number;
  price?: number;
  total?: number | null;
}

export interface ReceiptData {
  shopName?: string;
  items?: ReceiptItem[];
  total?: number;
  cashier?: string;
  date?: string;
  branch?: string | null;
  register?: string | null;
  receiptNumber?: string | null;
  bottomText?: string | null;
  qrText?: string | null;
  qr?: boolean | null;
  paperWidthMm?: number | null;
}

export interface EscPosInput extends PrintTarget {
  data: ReceiptData;
}

// Line-by-line text receipt.
export interface PrintLine {
  text: string;
  bold?: boolean;
  size?: 'small' | 'normal' | 'large';
  align?: 'left' | 'center' | 'right';
}

// A bitmap already packed to 1 bit per dot, most significant bit leftmost, set bit black.
export interface RasterImageInput {
  base64: string;
  widthDots: number;
  heightDots: number;
}

export interface TextInput extends PrintTarget {
  lines: PrintLine[];
  logo?: RasterImageInput | null;
  qr?: RasterImageInput | null;
  widthMm?: number;
}

// Raster printing. The RGBA pixels (4 bytes per pixel, rows top to bottom) travel beside these
// fields as a binary attachment rather than as a JSON array.
export interface RasterPrintOptions extends PrintTarget {
  width: number;
  height: number;
  threshold?: number;
}

export interface LabelRasterPrintOptions extends RasterPrintOptions {
  widthMm: number;
  heightMm: number;
}

// Customer display.
export interface DisplayMonitor {
  id: string;
  name: string;
  width: number;
  height: number;
  x: number;
  y: number;
  scaleFactor: number | null;
  primary: boolean;
}

export interface CustomerDisplayOpenInput {
  monitorId?: string;
  autoSelectSecondary?: boolean;
  testMode?: boolean;
}

export type CustomerDisplayOpenResult =
  | { ok: true; monitor: DisplayMonitor }
  | { ok: false; reason: 'monitor-not-found' | 'primary-monitor' };

export interface CustomerDisplayStatus {
  open: boolean;
  monitorAvailable: boolean;
}

export interface OkResult {
  ok: true;
}

// Updates.
export type AppUpdateState =
  | 'idle'
  | 'checking'
  | 'available'
  | 'downloading'
  | 'ready'
  | 'installing'
  | 'error';

export interface AppUpdateStatus {
  state: AppUpdateState;
  currentVersion: string;
  updateVersion?: string;
  downloadPercent?: number;
  checkedAt?: string;
  message?: string;
}

// Photo upload from phones.
export interface PhotoUploadSession {
  id: string;
  url: string;
}

export interface UploadedPhotos {
  imageDataUrl: string;
  imageDataUrls: string[];
}
