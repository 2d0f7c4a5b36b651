import { describe, expect, it } from 'vitest';
import { createFakeBridge } from '../../../test/fakeBridge';
import { createHostChannel } from '../channel';
import { PrintFailedError } from './printFailure';
import { printingCommands, type PrintingCommands, type PrintOutcome } from './printing';

function printerAnswering(outcome: PrintOutcome) {
  const fake = createFakeBridge(() => outcome);
  return { ...fake, printing: printingCommands(createHostChannel(() => fake.bridge)) };
}

const printed: PrintOutcome = { ok: true, method: 'network', bytes: 120 };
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

describe('printing', () => {
  it('raster jobs send the pixels over the binary path beside the input', async () => {
    const { printing, calls } = printerAnswering(printed);
    const pixels = new Uint8Array([0, 0, 0, 255, 255, 255, 255, 255]);
    const receipt = { width: 2, height: 1, host: '10.0.0.5', port: 9100 };
    const label = { width: 2, height: 1, widthMm: 58, heightMm: 40, deviceName: 'XP-365B' };

    await expect(printing.printReceiptRaster(receipt, pixels)).resolves.toEqual(printed);
    await expect(printing.printLabelRaster(label, pixels)).resolves.toEqual(printed);

    expect(calls).toEqual([
      { name: 'receipt_print_raster', args: { input: receipt }, bytes: pixels },
      { name: 'label_print_raster', args: { input: label }, bytes: pixels },
    ]);
  });

  // A job the host only kept in a fallback file must not pass for a printed one.
  it.each<[string, (p: PrintingCommands) => Promise<PrintOutcome>, PrintOutcome, string]>([
    [
      'text with a fallback file',
      (p) => p.printReceiptText(textInput),
      failed({ error: 'сетевой принтер 10.0.0.5:9100: timeout', fallbackPath: '/d/r.bin' }),
      'Не удалось напечатать: сетевой принтер 10.0.0.5:9100: timeout. Файл сохранён: /d/r.bin',
    ],
    [
      'ESC/POS without a reason or file',
      (p) => p.printReceiptEscPos(escPosInput),
      failed({ error: '' }),
      'Не удалось напечатать: принтер недоступен',
    ],
    [
      'ESC/POS refused by validation',
      (p) => p.printReceiptEscPos(escPosInput),
      { ok: false, method: 'validation', bytes: 0, error: 'нет строк' },
      'Не удалось напечатать: нет строк',
    ],
    [
      'raster receipt with a fallback file',
      (p) => p.printReceiptRaster(rasterInput, pixel),
      failed({ fallbackPath: '/d/r2.bin' }),
      'Не удалось напечатать: принтер недоступен. Чек сохранён: /d/r2.bin',
    ],
    [
      'raster label',
      (p) => p.printLabelRaster({ ...rasterInput, widthMm: 58, heightMm: 40 }, pixel),
      failed({ error: 'очередь печати: offline', fallbackPath: '/d/l.bin' }),
      'Не удалось напечатать: очередь печати: offline. Чек сохранён: /d/l.bin',
    ],
  ])('a not-ok outcome (%s) is thrown as PrintFailedError', async (_name, run, outcome, message) => {
    const { printing } = printerAnswering(outcome);
    const error: unknown = await run(printing).then(
      () => undefined,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(PrintFailedError);
    expect((error as PrintFailedError).message).toBe(message);
    expect((error as PrintFailedError).outcome).toEqual(outcome);
  });
});
