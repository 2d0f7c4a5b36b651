import type { ClientCore } from '../clientCore';
import { hasCapability } from '../../domain/access/capabilities';
import type { ReceiptCurrencyConfig, ReceiptCustomer } from '../../domain/receipt';
import { createDesktopPrintAgent } from './desktopPrintAgent';
import { createPrintJobsApi } from './printJobsApi';
import { createReceiptPrinting, type ReceiptPrinting } from './receiptPrinting';
import { loadReceiptSettings, type ReceiptSettingsCache, type ReceiptSettingsFetch } from './receiptSettings';

// The app's query cache, as far as printing reads it.
export interface PrintingQueryCache extends ReceiptSettingsCache {
  getQueryData(key: readonly unknown[]): unknown;
}

// How the till reaches what a receipt needs, shared by its own prints and its print agent: the
// branch's settings through the offline-aware reader, customers from the till's copy, and the
// currency rates the sales screen has loaded.
function printingSources(core: ClientCore, cache: PrintingQueryCache) {
  const fetchSettings: ReceiptSettingsFetch = (branchId, { force }) => core.shop.getReceiptSettings(branchId, { forceRemote: force });
  return {
    fetchSettings,
    receiptSettings: (branchId: string) => loadReceiptSettings({ id: branchId }, cache, fetchSettings),
    findCustomer: async (customerId: string): Promise<ReceiptCustomer | null> =>
      (await core.shop.getCustomers()).find((customer) => customer.id === customerId) ?? null,
    currencyConfig: () => (cache.getQueryData(['currency-config']) as ReceiptCurrencyConfig | undefined) ?? null,
  };
}

// The page's printing, made once with its client core and query cache: the sales screen's
// receipts, reprints and pre-checks (one instance, so a pre-check already running is known to every
// button that asks for one), and the desktop till's print agent for the signed-in register.
export interface TillPrinting {
  receipts: ReceiptPrinting;
  // Runs the print agent; the returned function stops it.
  startAgent(options: { lowPerformance: boolean }): () => void;
}

export function createTillPrinting(core: ClientCore, cache: PrintingQueryCache): TillPrinting {
  const sources = printingSources(core, cache);
  const agent = createDesktopPrintAgent(core);
  return {
    receipts: tillReceiptPrinting(core, sources),
    startAgent: ({ lowPerformance }) =>
      agent.run({
        queryCache: cache,
        fetchSettings: sources.fetchSettings,
        findCustomer: sources.findCustomer,
        currencyConfig: sources.currencyConfig,
        lowPerformance,
      }),
  };
}

function tillReceiptPrinting(core: ClientCore, sources: ReturnType<typeof printingSources>): ReceiptPrinting {
  const queue = createPrintJobsApi(core.request);
  return createReceiptPrinting({
    printer: core.host,
    device: () => core.settings.getState(),
    login: () => {
      const { user, store, register } = core.auth.getState();
      return store && register ? { user, store, register } : null;
    },
    rights: () => {
      const user = core.auth.getState().user;
      return {
        canPrintReceipt: hasCapability(user, 'canPrintReceipt'),
        canReprintReceipt: hasCapability(user, 'canReprintReceipt'),
        canPrintPrecheck: hasCapability(user, 'canPrintPrecheck'),
      };
    },
    receiptSettings: sources.receiptSettings,
    findCustomer: sources.findCustomer,
    approve: (permission) => {
      const gate = core.approval.gate;
      return gate ? gate.ensureApproved(core.auth.getState().user, permission) : core.approval.request({ permissions: [permission], local: true });
    },
    queue,
    newId: () => crypto.randomUUID(),
    currencyConfig: sources.currencyConfig,
  });
}
