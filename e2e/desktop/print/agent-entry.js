// The desktop till's print agent as the page runs it, bundled for a test to start in the real
// host's page after sign-in, with the session the host keeps sealed. The app shell does not start
// the agent yet; this is what it will call.
import {createClientCore} from '../../../ui/src/core/clientCore.ts';
import {workingLoginFrom} from '../../../ui/src/core/auth/sessionRecord.ts';
import {createHostAdapter} from '../../../ui/src/core/host/adapter.ts';
import {findHostBridge} from '../../../ui/src/core/host/bridge.ts';
import {createHostChannel} from '../../../ui/src/core/host/channel.ts';
import {runDesktopPrintAgent} from '../../../ui/src/core/printJobs/desktopPrintAgent.ts';

let core = null;

// The app's query cache in miniature: what loadReceiptSettings reads and writes.
const kept = new Map();
const queryCache = {
  getQueryData: (key) => kept.get(JSON.stringify(key)),
  setQueryData: (key, value) => kept.set(JSON.stringify(key), value),
};

window.__verbixPrintAgent = {
  // Starts the agent for the signed-in till; answers the register it runs for.
  async start() {
    core = createClientCore({
      host: createHostAdapter(createHostChannel(() => findHostBridge(window))),
      pageOrigin: window.location.origin,
      pageProtocol: window.location.protocol,
      localStorage: window.localStorage,
      sessionStorage: window.sessionStorage,
    });
    const stored = await core.vault.read();
    const login = workingLoginFrom(stored?.session);
    if (!login || !login.user) throw new Error('the till is not signed in');
    core.auth.getState().setSession(login);
    runDesktopPrintAgent(core, {queryCache});
    return login.register.id;
  },
  // Changes device settings as the settings screen would.
  setDeviceSettings(patch) {
    core.settings.getState().setSettings(patch);
  },
};
