import type { ClientCore } from '../clientCore';
import { mapCustomer } from '../../domain/customer/customer';
import { asList } from '../../domain/shared/json';
import type { ReceiptCurrencyConfig, ReceiptCustomer } from '../../domain/receipt';
import { createPrintJobsApi } from './printJobsApi';
import { fetchReceiptSettingsFrom, loadReceiptSettings, type ReceiptSettingsCache, type ReceiptSettingsFetch } from './receiptSettings';
import type { AgentLane } from './printAgent';
import { startPrintAgent } from './startPrintAgent';

export interface DesktopPrintAgentOptions {
  queryCache: ReceiptSettingsCache;
  // The offline data layer's reader when there is one; the backend itself otherwise.
  fetchSettings?: ReceiptSettingsFetch;
  // A customer from the till's cached list; null sends the agent to the backend's list.
  cachedCustomer?: (customerId: string) => ReceiptCustomer | null;
  // Replaces both of the above: the till's own offline-aware customer list.
  findCustomer?: (customerId: string) => Promise<ReceiptCustomer | null>;
  currencyConfig?: () => ReceiptCurrencyConfig | null;
  lowPerformance?: boolean;
  window?: Window;
  document?: Document;
}

// The customer for a job's receipt from the backend's customer list.
async function customerFromBackend(core: Pick<ClientCore, 'request'>, customerId: string): Promise<ReceiptCustomer | null> {
  const clients = asList((await core.request('/clients')).clients).map(mapCustomer);
  return clients.find((client) => client.id === customerId) ?? null;
}

export interface DesktopPrintAgent {
  // Runs the agent; the returned function stops it.
  run(options: DesktopPrintAgentOptions): () => void;
}

// The desktop till's print agent: it runs while a user, a branch and a register are signed in,
// and starts again with the new ones whenever any of them changes. One per till, made with the
// page's services: the backend addresses jobs to the device, so a second agent of the same device
// would claim jobs beside the first and print them with its own idea of the printer. Running it
// again replaces the run before; the lane keeps a new run from claiming while the old one still
// drains. Outside the desktop host it does nothing.
export function createDesktopPrintAgent(core: ClientCore): DesktopPrintAgent {
  const lane: AgentLane = { busy: false };
  let stopCurrent: (() => void) | null = null;
  return {
    run(options) {
      stopCurrent?.();
      const stop = runAgent(core, lane, options);
      const stopThis = () => {
        stop();
        if (stopCurrent === stopThis) stopCurrent = null;
      };
      stopCurrent = stopThis;
      return stopThis;
    },
  };
}

function runAgent(core: ClientCore, lane: AgentLane, options: DesktopPrintAgentOptions): () => void {
  const host = core.host;
  if (!host) {
    return () => undefined;
  }
  const api = createPrintJobsApi(core.request);
  const fetchSettings = options.fetchSettings ?? fetchReceiptSettingsFrom(core.request);
  let running: { key: string; stop: () => void } | null = null;

  const follow = () => {
    const { user, store, register } = core.auth.getState();
    const key = user && store && register ? `${user.id}|${store.id}|${register.id}` : '';
    if (running?.key === key) {
      return;
    }
    running?.stop();
    running = null;
    if (!user || !store || !register || !core.settings.getState().hasHydrated) {
      return;
    }
    running = {
      key,
      stop: startPrintAgent({
        transport: api,
        login: { user, store, register },
        deviceSettings: core.settings,
        receiptSettings: (branchId) => loadReceiptSettings({ id: branchId }, options.queryCache, fetchSettings),
        findCustomer:
          options.findCustomer ?? (async (customerId) => options.cachedCustomer?.(customerId) ?? customerFromBackend(core, customerId)),
        printer: host,
        ...(options.currencyConfig ? { currencyConfig: options.currencyConfig } : {}),
        window: options.window ?? window,
        document: options.document ?? document,
        lowPerformance: options.lowPerformance === true,
        lane,
      }),
    };
  };

  follow();
  const unsubscribe = core.auth.subscribe(follow);
  return () => {
    unsubscribe();
    running?.stop();
    running = null;
  };
}
