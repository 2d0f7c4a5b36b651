import { createPrintAgent, type AgentDeviceSettings, type PrintAgentDeps } from './printAgent';

export const PRINT_JOB_AVAILABLE_EVENT = 'gardenbook:print-job-available';

export const AGENT_FIRST_DRAIN_MS = 250;
export const agentDrainEveryMs = (low: boolean) => (low ? 10_000 : 5_000);
export const agentHeartbeatEveryMs = (low: boolean) => (low ? 45_000 : 30_000);

export interface AgentTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  setInterval(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

type Listening = Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;

export interface PrintAgentRun extends Omit<PrintAgentDeps, 'device'> {
  // The device settings store: read at every use, and a change may change the capabilities.
  deviceSettings: {
    getState(): AgentDeviceSettings;
    subscribe(listener: () => void): () => void;
  };
  window: Listening;
  document: Listening;
  lowPerformance?: boolean;
  timers?: AgentTimers;
}

const PRINTING_SETTINGS: readonly (keyof AgentDeviceSettings)[] = [
  'receiptPrinterName',
  'receiptPrinterWidthMm',
  'receiptPrinterWidthExplicit',
  'receiptPrinterCopies',
  'receiptSilentPrint',
  'receiptPrintBackground',
  'receiptFontFamily',
];

const printingSettingsKey = (settings: AgentDeviceSettings) => JSON.stringify(PRINTING_SETTINGS.map((key) => settings[key]));

const browserTimers: AgentTimers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  setInterval: (callback, ms) => setInterval(callback, ms),
  clear: (handle) => {
    clearTimeout(handle as ReturnType<typeof setTimeout>);
    clearInterval(handle as ReturnType<typeof setInterval>);
  },
};

// Runs the desktop till's print agent for one signed-in user, branch and register; the
// returned function stops it and removes every timer and listener.
export function startPrintAgent(run: PrintAgentRun): () => void {
  const timers = run.timers ?? browserTimers;
  const low = run.lowPerformance === true;
  const agent = createPrintAgent({ ...run, device: () => run.deviceSettings.getState() });

  const drain = () => void agent.drain(false);
  const drainWithHeartbeat = () => void agent.drain(true);
  const heartbeat = () => void agent.heartbeat().catch(() => undefined);

  const handles = [
    timers.setTimeout(drainWithHeartbeat, AGENT_FIRST_DRAIN_MS),
    timers.setInterval(drain, agentDrainEveryMs(low)),
    timers.setInterval(heartbeat, agentHeartbeatEveryMs(low)),
  ];
  run.window.addEventListener(PRINT_JOB_AVAILABLE_EVENT, drain);
  run.window.addEventListener('online', drain);
  run.document.addEventListener('visibilitychange', drain);
  // Only what the agent prints with: the store also carries the backend's reachability, which
  // every successful read (the heartbeat's own settings load among them) reports again, and a
  // heartbeat on each of those would never stop.
  let printing = printingSettingsKey(run.deviceSettings.getState());
  const unsubscribe = run.deviceSettings.subscribe(() => {
    const next = printingSettingsKey(run.deviceSettings.getState());
    if (next === printing) return;
    printing = next;
    drainWithHeartbeat();
  });

  return () => {
    agent.stop();
    handles.forEach((handle) => timers.clear(handle));
    run.window.removeEventListener(PRINT_JOB_AVAILABLE_EVENT, drain);
    run.window.removeEventListener('online', drain);
    run.document.removeEventListener('visibilitychange', drain);
    unsubscribe();
  };
}
