// What the print agent tells the backend: that it is alive and what it can print, and why a
// job did not print. The backend's retry policy reads `retryable` and `uncertain`.

export const AGENT_VERSION = 'verbix-print-agent/3';
export const AGENT_PROTOCOL_VERSION = 1;

export interface AgentCapabilities {
  receiptHtml: true;
  exactDeviceRouting: true;
  uncertainOutcomeReview: true;
  backgroundPrinting: true;
  receiptProfileVersion: 2;
  receiptPaperWidthMm: number;
  receiptCopies: number;
  receiptPrinterConfigured: boolean;
}

export interface HeartbeatBody {
  agentVersion: string;
  protocolVersion: number;
  capabilities: AgentCapabilities;
}

const REPORTED_WIDTHS = new Set([58, 80, 100]);

export function heartbeatBody(device: { paperWidthMm: number; copies: unknown; printerName: string }): HeartbeatBody {
  const copies = typeof device.copies === 'number' && Number.isFinite(device.copies) ? Math.min(5, Math.max(1, Math.round(device.copies))) : 1;
  return {
    agentVersion: AGENT_VERSION,
    protocolVersion: AGENT_PROTOCOL_VERSION,
    capabilities: {
      receiptHtml: true,
      exactDeviceRouting: true,
      uncertainOutcomeReview: true,
      backgroundPrinting: true,
      receiptProfileVersion: 2,
      receiptPaperWidthMm: REPORTED_WIDTHS.has(device.paperWidthMm) ? device.paperWidthMm : 58,
      receiptCopies: copies,
      receiptPrinterConfigured: device.printerName.trim() !== '',
    },
  };
}

export type FailureCode = 'PRINTER_NOT_FOUND' | 'PRINT_OUTCOME_UNCERTAIN' | 'PRINT_PREPARATION_FAILED';

export interface FailureReport {
  errorCode: FailureCode;
  error: string;
  retryable: boolean;
  uncertain: boolean;
}

export const INVALID_SNAPSHOT = 'Print job does not contain a valid sale snapshot';
export const NATIVE_PRINT_FAILED = 'Native print command failed';

function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'string' && error !== '') return error;
  return fallback;
}

// The configured printer is gone: nothing was printed, so another try may work.
export function printerMissingReport(printerName: string): FailureReport {
  return {
    errorCode: 'PRINTER_NOT_FOUND',
    error: `Configured printer is unavailable: ${printerName}`,
    retryable: true,
    uncertain: false,
  };
}

// Printing had started: paper may have come out, so a person decides, not the retry policy.
export function uncertainOutcomeReport(error: unknown): FailureReport {
  return { errorCode: 'PRINT_OUTCOME_UNCERTAIN', error: errorText(error, NATIVE_PRINT_FAILED), retryable: false, uncertain: true };
}

// Nothing reached the printer.
export function preparationFailedReport(error: unknown): FailureReport {
  return { errorCode: 'PRINT_PREPARATION_FAILED', error: errorText(error, 'Print preparation failed'), retryable: true, uncertain: false };
}
