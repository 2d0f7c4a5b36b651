import { mapSale, type Sale } from '../../domain/checkout/saleRecord';
import { asRecord, idOrNull, isRecord, numberOr, textOr, toNumber, type JsonRecord } from '../../domain/shared/json';

// Print jobs and print targets as the till reads them. Every field of the answer passes
// through; the ones the till acts on are normalised.

export interface PrintJobPayload {
  // Null when the job carries no usable sale: an object with item and payment lists.
  sale: Sale | null;
  mode: string;
  cashierName: string;
  targetPrintProfile: { paperWidthMm: number | null } | null;
  [extra: string]: unknown;
}

export interface PrintJob {
  id: string;
  branchId: string;
  targetRegisterId: string;
  targetDeviceId: string;
  sourceDeviceId: string | null;
  saleId: number | null;
  reprintOfJobId: string | null;
  attemptCount: number;
  maxAttempts: number;
  status: string;
  payload: PrintJobPayload;
  [extra: string]: unknown;
}

export interface PrintTarget {
  deviceId: string;
  registerId: string;
  branchId: string;
  online: boolean;
  protocolVersion: number;
  registerName: string;
  branchName: string;
  deviceName: string;
  [extra: string]: unknown;
}

export function isSaleSnapshot(value: unknown): value is JsonRecord {
  return isRecord(value) && Array.isArray(value.items) && Array.isArray(value.payments);
}

function mapPayload(value: unknown): PrintJobPayload {
  const raw = asRecord(value);
  const profile = isRecord(raw.targetPrintProfile) ? raw.targetPrintProfile : null;
  return {
    ...raw,
    sale: isSaleSnapshot(raw.sale) ? mapSale(raw.sale) : null,
    mode: textOr(raw.mode),
    cashierName: textOr(raw.cashierName),
    targetPrintProfile: profile ? { paperWidthMm: toNumber(profile.paperWidthMm) ?? null } : null,
  };
}

export function mapPrintJob(json: unknown): PrintJob {
  const raw = asRecord(json);
  return {
    ...raw,
    id: textOr(raw.id),
    branchId: textOr(raw.branchId),
    targetRegisterId: textOr(raw.targetRegisterId),
    targetDeviceId: textOr(raw.targetDeviceId),
    sourceDeviceId: idOrNull(raw.sourceDeviceId),
    saleId: toNumber(raw.saleId) ?? null,
    reprintOfJobId: idOrNull(raw.reprintOfJobId),
    attemptCount: numberOr(raw.attemptCount, 0),
    maxAttempts: numberOr(raw.maxAttempts, 5),
    status: textOr(raw.status),
    payload: mapPayload(raw.payload),
  };
}

export function mapPrintTarget(json: unknown): PrintTarget {
  const raw = asRecord(json);
  return {
    ...raw,
    deviceId: textOr(raw.deviceId),
    registerId: textOr(raw.registerId),
    branchId: textOr(raw.branchId),
    online: raw.online === true,
    protocolVersion: numberOr(raw.protocolVersion, 1),
    registerName: textOr(raw.registerName),
    branchName: textOr(raw.branchName),
    deviceName: textOr(raw.deviceName),
  };
}
