import { buildReceiptHtml, salePrintWidthMm, type ReceiptCurrencyConfig, type ReceiptCustomer, type ReceiptSale, type ReceiptSettings } from '../../domain/receipt';
import type { AgentDeviceSettings, AgentLogin, AgentPrinter } from './printAgent';
import type { PrintJobsApi } from './printJobsApi';
import {
  canPrint,
  EMPTY_PRECHECK,
  NO_PRECHECK_RIGHT,
  NO_PRECHECK_TARGET,
  NO_PRINT_RIGHT,
  NO_REPRINT_TARGET,
  precheckClientId,
  precheckQueuedNotice,
  printFailedNotice,
  reprintClientId,
  reprintNotQueuedNotice,
  reprintQueuedNotice,
  withPrintTimeLimit,
  type PrintNotice,
} from './printFlows';

export type SalePrintKind = 'receipt' | 'reprint';

export interface PrintRights {
  canPrintReceipt?: boolean;
  canReprintReceipt?: boolean;
  canPrintPrecheck?: boolean;
}

export interface ReceiptPrintingDeps {
  // The host's printers on the desktop; null in a browser, which asks a desktop till instead.
  printer: AgentPrinter | null;
  device: () => AgentDeviceSettings & { remotePrintTargetDeviceId: string };
  login: () => AgentLogin | null;
  rights: () => PrintRights;
  receiptSettings: (branchId: string) => Promise<ReceiptSettings>;
  findCustomer: (customerId: string) => Promise<ReceiptCustomer | null>;
  // Resolves when the employee may go on (an administrator's password when the shop asks for
  // one); rejects with the gate's message otherwise.
  approve: (permission: string) => Promise<unknown>;
  queue: Pick<PrintJobsApi, 'queuePrecheck' | 'queueReprint'>;
  newId: () => string;
  currencyConfig?: () => ReceiptCurrencyConfig | null;
  timeLimit?: <T>(print: Promise<T>) => Promise<T>;
}

// What a print ended with: a notice for the cashier, or null when there is nothing to say.
export type PrintResult = PrintNotice | null;

export interface PrecheckSale extends ReceiptSale {
  [extra: string]: unknown;
  items: NonNullable<ReceiptSale['items']>;
  customerId?: string | null;
}

// The sales screen's prints: the receipt after a sale, a reprint and the pre-check of the open
// receipt. On the desktop they print here; a browser till queues them for its chosen desktop till.
export function createReceiptPrinting(deps: ReceiptPrintingDeps) {
  const limit = deps.timeLimit ?? ((print) => withPrintTimeLimit(print));
  let precheckRunning = false;

  const printHere = async (input: {
    printer: AgentPrinter;
    sale: ReceiptSale;
    customer: ReceiptCustomer | null;
    precheck: boolean;
    permission: string;
  }): Promise<void> => {
    const login = deps.login();
    const device = deps.device();
    const settings = await deps.receiptSettings(login?.store.id ?? '');
    const widthMm = salePrintWidthMm(device.receiptPrinterWidthMm, settings.paperWidthMm);
    const html = buildReceiptHtml({
      settings,
      sale: input.sale,
      store: login?.store ?? null,
      register: login?.register ?? null,
      cashierName: login?.user?.name ?? '',
      customer: input.customer,
      precheck: input.precheck,
      fontId: device.receiptFontFamily,
      paperWidthMm: widthMm,
      currencyConfig: deps.currencyConfig?.() ?? null,
    });
    await deps.approve(input.permission);
    const printerName = device.receiptPrinterName.trim();
    const outcome = await limit(
      input.printer.printReceiptHtml(html, {
        ...(printerName !== '' ? { deviceName: printerName } : {}),
        silent: device.receiptSilentPrint,
        copies: device.receiptPrinterCopies,
        widthMm,
        printBackground: device.receiptPrintBackground,
      }),
    );
    if (!outcome.ok) {
      throw new Error(outcome.error || 'Native print command failed');
    }
  };

  // The customer printed on a receipt: the one given, else looked up by the sale's customer id.
  const customerOf = async (sale: { customerId?: string | null }, given: ReceiptCustomer | null | undefined) => {
    if (given) return given;
    if (!sale.customerId) return null;
    return deps.findCustomer(sale.customerId).catch(() => null);
  };

  return {
    async printSale(input: {
      kind: SalePrintKind;
      sale: ReceiptSale & { id: string; customerId?: string | null };
      customer?: ReceiptCustomer | null;
    }): Promise<PrintResult> {
      if (!canPrint(input.kind, deps.rights())) {
        return NO_PRINT_RIGHT;
      }
      if (!deps.printer) {
        // A browser's receipt after a sale went with the sale as a print request.
        if (input.kind === 'receipt') return null;
        const target = deps.device().remotePrintTargetDeviceId.trim();
        if (target === '') return NO_REPRINT_TARGET;
        try {
          const job = await deps.queue.queueReprint({
            saleId: input.sale.id,
            targetDeviceId: target,
            clientReprintId: reprintClientId(input.sale.id, deps.newId()),
          });
          return reprintQueuedNotice(job);
        } catch (error) {
          return reprintNotQueuedNotice(error);
        }
      }
      try {
        const customer = await customerOf(input.sale, input.customer);
        await printHere({
          printer: deps.printer,
          sale: input.sale,
          customer,
          precheck: false,
          permission: input.kind === 'reprint' ? 'pos.print.reprint' : 'pos.print.receipt',
        });
        return null;
      } catch (error) {
        return printFailedNotice('receipt', error);
      }
    },

    // Ignored (null) while one runs.
    async printPrecheck(sale: PrecheckSale, customer: ReceiptCustomer | null): Promise<PrintResult> {
      if (precheckRunning) return null;
      if (deps.rights().canPrintPrecheck !== true) return NO_PRECHECK_RIGHT;
      if (sale.items.length === 0) return EMPTY_PRECHECK;
      precheckRunning = true;
      try {
        if (!deps.printer) {
          const target = deps.device().remotePrintTargetDeviceId.trim();
          if (target === '') return NO_PRECHECK_TARGET;
          const job = await deps.queue.queuePrecheck({ sale, targetDeviceId: target, clientRequestId: precheckClientId(deps.newId()) });
          return precheckQueuedNotice(job);
        }
        await printHere({ printer: deps.printer, sale, customer, precheck: true, permission: 'pos.print.precheck' });
        return null;
      } catch (error) {
        return printFailedNotice('precheck', error);
      } finally {
        precheckRunning = false;
      }
    },
  };
}

export type ReceiptPrinting = ReturnType<typeof createReceiptPrinting>;
