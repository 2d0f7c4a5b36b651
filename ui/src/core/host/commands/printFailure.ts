import type { PrintOutcome } from './printing';

// Which note follows the reason when the host kept the job in a fallback file: text and ESC/POS
// jobs name a file, rendered receipts and labels name the receipt.
export type SavedJobKind = 'file' | 'receipt';

const SAVED_NOTE: Record<SavedJobKind, string> = {
  file: '. Файл сохранён: ',
  receipt: '. Чек сохранён: ',
};

export class PrintFailedError extends Error {
  readonly outcome: PrintOutcome;

  constructor(outcome: PrintOutcome, kind: SavedJobKind) {
    super(printFailureMessage(outcome, kind));
    this.name = 'PrintFailedError';
    this.outcome = outcome;
  }
}

export function printFailureMessage(outcome: PrintOutcome, kind: SavedJobKind): string {
  const reason = outcome.error ? outcome.error : 'принтер недоступен';
  const saved = outcome.fallbackPath ? SAVED_NOTE[kind] + outcome.fallbackPath : '';
  return 'Не удалось напечатать: ' + reason + saved;
}

// The host reports delivery problems inside the outcome; callers of the adapter get them as a
// thrown error so that a failed print cannot pass for a printed one.
export function requirePrinted(outcome: PrintOutcome, kind: SavedJobKind): PrintOutcome {
  if (!outcome.ok) {
    throw new PrintFailedError(outcome, kind);
  }
  return outcome;
}
