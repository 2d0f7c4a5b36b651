import type { PrintJob } from './records';

// What the till says and does around a print: after a sale, for a reprint or a pre-check sent to
// another till, and when a local print fails or hangs. Screens show these texts as they stand.

export interface PrintNotice {
  tone: 'success' | 'warning' | 'error';
  title: string;
  text: string;
}

export const PRINT_TIME_LIMIT_MS = 15_000;
export const PRINT_TOO_SLOW = 'Печать чека заняла слишком много времени. Проверьте принтер и попробуйте снова.';
const CHECK_PRINTER = 'Проверьте принтер и попробуйте снова';

export const reprintClientId = (saleId: string | number, uuid: string) => `reprint:${saleId}:${uuid}`;
export const precheckClientId = (uuid: string) => `precheck:${uuid}`;

// A print that does not answer in time counts as failed; the print itself is not cancelled.
export function withPrintTimeLimit<T>(
  print: Promise<T>,
  timers: { setTimeout(callback: () => void, ms: number): unknown; clear(handle: unknown): void } = {
    setTimeout: (callback, ms) => setTimeout(callback, ms),
    clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  },
  ms = PRINT_TIME_LIMIT_MS,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const handle = timers.setTimeout(() => reject(new Error(PRINT_TOO_SLOW)), ms);
    print.then(
      (value) => {
        timers.clear(handle);
        resolve(value);
      },
      (error: unknown) => {
        timers.clear(handle);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message.trim() : typeof error === 'string' ? error.trim() : '';
}

export function printFailedNotice(kind: 'receipt' | 'precheck', error: unknown): PrintNotice {
  return {
    tone: 'error',
    title: kind === 'precheck' ? 'Пречек не напечатан' : 'Чек не напечатан',
    text: messageOf(error) || CHECK_PRINTER,
  };
}

export const NO_PRINT_RIGHT: PrintNotice = { tone: 'warning', title: 'Печать недоступна', text: 'У должности нет права печатать чек.' };
export const NO_PRECHECK_RIGHT: PrintNotice = {
  tone: 'warning',
  title: 'Пречек недоступен',
  text: 'У должности нет права печатать пречек.',
};
export const EMPTY_PRECHECK: PrintNotice = { tone: 'warning', title: 'Чек пустой', text: 'Добавьте товары перед печатью пречека.' };
export const NO_REPRINT_TARGET: PrintNotice = {
  tone: 'warning',
  title: 'Касса для печати не выбрана',
  text: 'Выберите конкретную установленную кассу в настройках принтера.',
};
export const NO_PRECHECK_TARGET: PrintNotice = {
  tone: 'warning',
  title: 'Касса для печати не выбрана',
  text: 'Выберите фактическую кассу для печати в настройках принтера.',
};

export function canPrint(kind: 'receipt' | 'reprint', rights: { canPrintReceipt?: boolean; canReprintReceipt?: boolean }): boolean {
  return rights.canPrintReceipt === true || (kind === 'reprint' && rights.canReprintReceipt === true);
}

export function reprintQueuedNotice(job: Pick<PrintJob, 'status'>): PrintNotice {
  return {
    tone: 'success',
    title: 'Повторная печать поставлена в очередь',
    text: job.status === 'QUEUED' ? 'Чек закреплён за выбранной кассой.' : `Статус: ${job.status}`,
  };
}

export function reprintNotQueuedNotice(error: unknown): PrintNotice {
  return {
    tone: 'error',
    title: 'Повторная печать не поставлена в очередь',
    text: messageOf(error) || 'Проверьте соединение и выбранную кассу.',
  };
}

export function precheckQueuedNotice(job: Pick<PrintJob, 'status'>): PrintNotice {
  return {
    tone: 'success',
    title: 'Пречек отправлен на кассу',
    text: job.status === 'QUEUED' ? 'Сервер передал задание выбранной фактической кассе.' : `Статус печати: ${job.status}`,
  };
}

export interface SaleOutcome {
  runtime: 'desktop' | 'browser';
  // The sale went to the offline queue instead of the backend.
  offline: boolean;
  orderHandout: boolean;
  printRequested: boolean;
  printJob: unknown;
  printJobError: { message: string } | null;
}

// The toast after a sale went through. Null text: nothing to add to the title.
export function saleDoneNotice(outcome: SaleOutcome): { tone: 'success' | 'warning'; title: string; text: string | null } {
  const title = outcome.offline ? 'Чек сохранён офлайн' : outcome.orderHandout ? 'Заказ выдан' : 'Продажа проведена';
  if (outcome.runtime === 'desktop') {
    return { tone: 'success', title, text: outcome.printRequested ? null : 'Чек сохранен без печати.' };
  }
  if (outcome.offline) {
    return {
      tone: 'success',
      title,
      text: 'Чек надёжно сохранён на устройстве и отправится автоматически после восстановления связи. Печать пропущена.',
    };
  }
  if (!outcome.printRequested) {
    return { tone: 'success', title, text: 'Чек сохранен без печати.' };
  }
  if (outcome.printJobError) {
    return {
      tone: 'warning',
      title,
      text: `Продажа сохранена, но печать не поставлена в очередь: ${outcome.printJobError.message}`,
    };
  }
  if (outcome.printJob) {
    return { tone: 'success', title, text: 'Чек закреплён за выбранной кассой и поставлен в очередь печати.' };
  }
  return { tone: 'success', title, text: 'Продажа сохранена; статус печати не подтверждён.' };
}

// Where the receipt of a sale goes, decided before the sale is sent.
export type SalePrintRoute =
  | { kind: 'none' }
  | { kind: 'local' }
  | { kind: 'remote'; targetDeviceId: string }
  | { kind: 'refuse'; notice: PrintNotice };

export function salePrintRoute(input: {
  runtime: 'desktop' | 'browser';
  offlineQueue: boolean;
  printAfterSale: boolean;
  paymentOptsOut: boolean;
  targetDeviceId: string;
  phoneScreen: boolean;
}): SalePrintRoute {
  if (input.offlineQueue || !input.printAfterSale || input.paymentOptsOut) {
    return { kind: 'none' };
  }
  if (input.runtime === 'desktop') {
    return { kind: 'local' };
  }
  const target = input.targetDeviceId.trim();
  if (target !== '') {
    return { kind: 'remote', targetDeviceId: target };
  }
  return input.phoneScreen
    ? {
        kind: 'refuse',
        notice: {
          tone: 'warning',
          title: 'Касса для печати не выбрана',
          text: 'Откройте Настройки → Принтер чека и выберите установленную кассу.',
        },
      }
    : { kind: 'none' };
}
