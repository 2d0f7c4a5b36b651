import type { PrintHtmlOptions } from '../print/printHtmlDocument';
import type { PrinterInfo, PrintOutcome } from '../host/commands/printing';
import { resolvePaperWidth, type DeviceSettings } from '../settings/deviceSettings';
import { buildReceiptHtml, type ReceiptCurrencyConfig, type ReceiptCustomer, type ReceiptSettings } from '../../domain/receipt';
import {
  heartbeatBody,
  INVALID_SNAPSHOT,
  NATIVE_PRINT_FAILED,
  preparationFailedReport,
  printerMissingReport,
  uncertainOutcomeReport,
} from './agentReports';
import type { PrintAgentTransport } from './printJobsApi';
import type { PrintJob } from './records';

export type AgentDeviceSettings = Pick<
  DeviceSettings,
  | 'receiptPrinterName'
  | 'receiptPrinterWidthMm'
  | 'receiptPrinterWidthExplicit'
  | 'receiptPrinterCopies'
  | 'receiptSilentPrint'
  | 'receiptPrintBackground'
  | 'receiptFontFamily'
>;

export interface AgentLogin {
  user: { name?: string | null } | null;
  store: { id: string; name?: string | null };
  register: { id: string; name?: string | null };
}

// The host's printers, and printing an HTML receipt as a picture (printHtmlDocument).
export interface AgentPrinter {
  getPrinters(): Promise<Pick<PrinterInfo, 'name'>[]>;
  printReceiptHtml(html: string, options: PrintHtmlOptions): Promise<PrintOutcome>;
}

export interface PrintAgentDeps {
  transport: PrintAgentTransport;
  login: AgentLogin;
  device: () => AgentDeviceSettings;
  receiptSettings: (branchId: string) => Promise<ReceiptSettings>;
  findCustomer: (customerId: string) => Promise<ReceiptCustomer | null>;
  printer: AgentPrinter;
  currencyConfig?: () => ReceiptCurrencyConfig | null;
  // Shared by every agent of one till, so an agent started while a stopped one still finishes
  // its drain waits its turn instead of claiming beside it.
  lane?: AgentLane;
}

export interface AgentLane {
  busy: boolean;
}

export interface PrintAgent {
  heartbeat(): Promise<void>;
  // Claims and prints jobs until the queue is empty. A drain asked for while one runs, or after
  // stop, does nothing: jobs print one after another, in claim order.
  drain(withHeartbeat?: boolean): Promise<void>;
  stop(): void;
}

export function createPrintAgent(deps: PrintAgentDeps): PrintAgent {
  const { transport, login } = deps;
  const lane = deps.lane ?? { busy: false };
  let stopped = false;

  const paperWidth = (settings: ReceiptSettings, profileWidth: number | null) =>
    resolvePaperWidth(deps.device(), profileWidth, settings.paperWidthMm);

  const heartbeat = async () => {
    const device = deps.device();
    const settings = await deps.receiptSettings(login.store.id);
    await transport.heartbeat(
      heartbeatBody({
        paperWidthMm: paperWidth(settings, null),
        copies: device.receiptPrinterCopies,
        printerName: device.receiptPrinterName,
      }),
    );
  };

  // Throws only before the job was reported started; what goes wrong after that is reported
  // here, since paper may already have come out.
  const handle = async (job: PrintJob) => {
    const { sale, mode, cashierName, targetPrintProfile } = job.payload;
    if (!sale) {
      throw new Error(INVALID_SNAPSHOT);
    }
    const device = deps.device();
    const customer = sale.customerId ? await deps.findCustomer(sale.customerId) : null;
    const settings = await deps.receiptSettings(login.store.id);
    const widthMm = paperWidth(settings, targetPrintProfile?.paperWidthMm ?? null);
    const html = buildReceiptHtml({
      settings,
      sale,
      store: login.store,
      register: login.register,
      cashierName: cashierName || login.user?.name || '',
      customer,
      precheck: mode === 'precheck',
      fontId: device.receiptFontFamily,
      paperWidthMm: widthMm,
      currencyConfig: deps.currencyConfig?.() ?? null,
    });
    const printerName = device.receiptPrinterName;
    if (printerName.trim() !== '') {
      const printers = await deps.printer.getPrinters();
      if (!printers.some((printer) => printer.name === printerName)) {
        await transport.fail(job.id, printerMissingReport(printerName));
        return;
      }
    }
    await transport.started(job.id);
    let failure: unknown = null;
    try {
      const outcome = await deps.printer.printReceiptHtml(html, {
        ...(printerName.trim() !== '' ? { deviceName: printerName } : {}),
        silent: device.receiptSilentPrint,
        copies: device.receiptPrinterCopies,
        widthMm,
        printBackground: device.receiptPrintBackground,
      });
      if (!outcome.ok) {
        failure = new Error(outcome.error || NATIVE_PRINT_FAILED);
      }
    } catch (error) {
      failure = error ?? new Error(NATIVE_PRINT_FAILED);
    }
    // A lost report leaves the job started; the backend gives it up as uncertain later. It must
    // not become a preparation failure, which would print the receipt again.
    await (failure === null ? transport.complete(job.id) : transport.fail(job.id, uncertainOutcomeReport(failure))).catch(
      () => undefined,
    );
  };

  return {
    heartbeat,
    async drain(withHeartbeat = false) {
      if (lane.busy || stopped) {
        return;
      }
      lane.busy = true;
      try {
        if (withHeartbeat) {
          await heartbeat();
        }
        while (!stopped) {
          const job = await transport.claim();
          if (!job) {
            break;
          }
          try {
            await handle(job);
          } catch (error) {
            await transport.fail(job.id, preparationFailedReport(error)).catch(() => undefined);
          }
        }
      } catch {
        // A failed claim or heartbeat: the next trigger tries again.
      } finally {
        lane.busy = false;
      }
    },
    stop() {
      stopped = true;
    },
  };
}
