import { describe, expect, it } from 'vitest';
import { createFakeBridge, settle } from '../../test/fakeBridge';
import { createHostAdapter, type HostAdapter } from './adapter';
import { createHostChannel } from './channel';
import { PrintFailedError } from './printFailure';
import type { NetworkAnchorChallengeInput, PrintOutcome } from './types';

function adapterWith(reply: (name: string, args: Record<string, unknown>) => unknown = () => null) {
  const fake = createFakeBridge(reply);
  return { ...fake, adapter: createHostAdapter(createHostChannel(() => fake.bridge)) };
}

const challenge: NetworkAnchorChallengeInput = {
  challengeId: 'c1',
  nonce: 'n1',
  organizationId: 'o1',
  branchId: 'b1',
  registerId: 'r1',
  mobileDeviceId: 'm1',
  mobileSessionId: 's1',
  anchorDeviceId: 'a1',
};
const displayInput = { monitorId: 'DP-1|1920:0|1920x1080', autoSelectSecondary: false };
const apiInput = { url: 'http://127.0.0.1:5182/api/health/live', method: 'GET' as const };
const session = { token: 't', session: { user: 'u' } };

type Case = [string, (adapter: HostAdapter) => Promise<unknown>, string, Record<string, unknown>];

const cases: Case[] = [
  ['openTouchKeyboard', (a) => a.openTouchKeyboard(), 'touch_keyboard_open', {}],
  ['openAnyDesk', (a) => a.openAnyDesk(), 'anydesk_open', {}],
  ['getDeviceIdentity', (a) => a.getDeviceIdentity(), 'device_identity_get', {}],
  ['getNetworkAnchorIdentity', (a) => a.getNetworkAnchorIdentity(), 'network_anchor_identity', {}],
  ['signNetworkAnchorChallenge', (a) => a.signNetworkAnchorChallenge(challenge), 'network_anchor_sign', { input: challenge }],
  ['readOfflineData', (a) => a.readOfflineData(), 'offline_data_read', {}],
  ['readPosSession', (a) => a.readPosSession(), 'pos_session_read', {}],
  ['writePosSession', (a) => a.writePosSession(session), 'pos_session_write', { value: session }],
  // null forgets the session, and must still travel under the key.
  ['writePosSession(null)', (a) => a.writePosSession(null), 'pos_session_write', { value: null }],
  ['clearPosSession', (a) => a.clearPosSession(), 'pos_session_clear', {}],
  ['minimizeWindow', (a) => a.minimizeWindow(), 'window_minimize', {}],
  ['maximizeWindow', (a) => a.maximizeWindow(), 'window_maximize', {}],
  ['restoreWindow', (a) => a.restoreWindow(), 'window_restore', {}],
  ['getWindowDisplayMode', (a) => a.getWindowDisplayMode(), 'window_get_display_mode', {}],
  ['toggleWindowDisplayMode', (a) => a.toggleWindowDisplayMode(), 'window_toggle_display_mode', {}],
  ['closeWindow', (a) => a.closeWindow(), 'window_close', {}],
  ['markWindowReady', (a) => a.markWindowReady(), 'window_mark_ready', {}],
  ['setClosePermission', (a) => a.setClosePermission(false), 'window_set_close_permission', { allowed: false }],
  ['getCustomerDisplayMonitors', (a) => a.getCustomerDisplayMonitors(), 'customer_display_monitors', {}],
  ['getCustomerDisplayStatus', (a) => a.getCustomerDisplayStatus(displayInput), 'customer_display_status', { input: displayInput }],
  ['openCustomerDisplay', (a) => a.openCustomerDisplay(displayInput), 'customer_display_open', { input: displayInput }],
  ['closeCustomerDisplay', (a) => a.closeCustomerDisplay(), 'customer_display_close', {}],
  ['publishCustomerDisplayState', (a) => a.publishCustomerDisplayState({ revision: 3 }), 'customer_display_publish', { snapshot: { revision: 3 } }],
  ['getCustomerDisplayState', (a) => a.getCustomerDisplayState(), 'customer_display_get_state', {}],
  ['apiRequest', (a) => a.apiRequest(apiInput), 'api_request', { input: apiInput }],
  ['getPrinters', (a) => a.getPrinters(), 'printers_list', {}],
  ['getAppUpdateStatus', (a) => a.getAppUpdateStatus(), 'app_update_get_status', {}],
  ['checkForAppUpdate', (a) => a.checkForAppUpdate(), 'app_update_check', {}],
  ['installAppUpdate', (a) => a.installAppUpdate(), 'app_update_install', {}],
  ['startPhotoUploadSession', (a) => a.startPhotoUploadSession(), 'photo_upload_start', {}],
  ['consumeUploadedPhoto', (a) => a.consumeUploadedPhoto('5f0c'), 'photo_upload_consume', { sessionId: '5f0c' }],
];

describe('host adapter commands', () => {
  it.each(cases)('%s calls its command with its argument key', async (_name, run, command, args) => {
    const { adapter, calls } = adapterWith(() => ({ answer: command }));
    await expect(run(adapter)).resolves.toEqual({ answer: command });
    expect(calls).toEqual([{ name: command, args }]);
  });
});

const printed: PrintOutcome = { ok: true, method: 'network', bytes: 120 };

describe('host adapter offline data', () => {
  it('sends the document as JSON text over the binary path', async () => {
    const stored = { path: '/data/offline-data.json' };
    const { adapter, calls } = adapterWith(() => stored);
    const doc = { queue: [{ clientSaleId: 'sale-1', total: 15000 }], note: 'Роза' };
    await expect(adapter.writeOfflineData(doc)).resolves.toEqual(stored);
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatchObject({ name: 'offline_data_write', args: {} });
    expect(JSON.parse(new TextDecoder().decode(calls[0]?.bytes))).toEqual(doc);
  });
});

describe('host adapter printing', () => {
  it('raster entries send the pixels over the binary path beside the input', async () => {
    const { adapter, calls } = adapterWith(() => printed);
    const pixels = new Uint8Array([0, 0, 0, 255, 255, 255, 255, 255]);
    const receipt = { width: 2, height: 1, host: '10.0.0.5', port: 9100 };
    const label = { width: 2, height: 1, widthMm: 58, heightMm: 40, deviceName: 'XP-365B' };

    await expect(adapter.printReceiptRaster(receipt, pixels)).resolves.toEqual(printed);
    await expect(adapter.printLabelRaster(label, pixels)).resolves.toEqual(printed);

    expect(calls).toEqual([
      { name: 'receipt_print_raster', args: { input: receipt }, bytes: pixels },
      { name: 'label_print_raster', args: { input: label }, bytes: pixels },
    ]);
  });

  const failed = (extra: Partial<PrintOutcome>): PrintOutcome => ({
    ok: false,
    method: 'fallback-log',
    bytes: 64,
    ...extra,
  });
  const textInput = { lines: [{ text: 'Итого' }] };
  const escPosInput = { data: { shopName: 'Лилия' } };
  const rasterInput = { width: 1, height: 1 };
  const pixel = new Uint8Array(4);

  type PrintCase = [string, (a: HostAdapter) => Promise<PrintOutcome>, PrintOutcome, string];
  const printCases: PrintCase[] = [
    [
      'text with a fallback file',
      (a) => a.printReceiptText(textInput),
      failed({ error: 'сетевой принтер 10.0.0.5:9100: timeout', fallbackPath: '/d/r.bin' }),
      'Не удалось напечатать: сетевой принтер 10.0.0.5:9100: timeout. Файл сохранён: /d/r.bin',
    ],
    [
      'ESC/POS without a reason or file',
      (a) => a.printReceiptEscPos(escPosInput),
      failed({ error: '' }),
      'Не удалось напечатать: принтер недоступен',
    ],
    [
      'ESC/POS refused by validation',
      (a) => a.printReceiptEscPos(escPosInput),
      { ok: false, method: 'validation', bytes: 0, error: 'нет строк' },
      'Не удалось напечатать: нет строк',
    ],
    [
      'raster receipt with a fallback file',
      (a) => a.printReceiptRaster(rasterInput, pixel),
      failed({ fallbackPath: '/d/r2.bin' }),
      'Не удалось напечатать: принтер недоступен. Чек сохранён: /d/r2.bin',
    ],
    [
      'raster label',
      (a) => a.printLabelRaster({ ...rasterInput, widthMm: 58, heightMm: 40 }, pixel),
      failed({ error: 'очередь печати: offline', fallbackPath: '/d/l.bin' }),
      'Не удалось напечатать: очередь печати: offline. Чек сохранён: /d/l.bin',
    ],
  ];

  it.each(printCases)('a not-ok outcome (%s) becomes an error', async (_name, run, outcome, message) => {
    const { adapter } = adapterWith(() => outcome);
    const error = await run(adapter).then(
      () => undefined,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(PrintFailedError);
    expect((error as PrintFailedError).message).toBe(message);
    expect((error as PrintFailedError).outcome).toEqual(outcome);
  });

  it('an ok outcome is returned as is', async () => {
    const { adapter } = adapterWith(() => printed);
    await expect(adapter.printReceiptText(textInput)).resolves.toEqual(printed);
  });
});

describe('host adapter events', () => {
  it.each([
    ['onCloseDenied', 'window:close-denied', null, []],
    ['onCustomerDisplayState', 'customer-display:state', { revision: 7 }, [{ revision: 7 }]],
    ['onAppUpdateStatus', 'app-update:status', { state: 'idle', currentVersion: '1.1.57' }, [{ state: 'idle', currentVersion: '1.1.57' }]],
  ] as const)('%s listens to %s', async (method, event, payload, expectedArgs) => {
    const { adapter, listens } = adapterWith();
    const received: unknown[][] = [];
    const unsubscribe = adapter[method]((...args: unknown[]) => received.push(args));

    const [listen] = listens;
    expect(listen!.event).toBe(event);
    listen!.confirm();
    await settle();
    listen!.handler(payload);
    unsubscribe();

    expect(received).toEqual([expectedArgs]);
    expect(listen!.unlisten.calls).toBe(1);
  });
});
