import { describe, expect, it, vi } from 'vitest';
import { createFakeBridge } from '../../../test/fakeBridge';
import { labelDotWidth, mmToCssPx } from '../../print/dotWidth';
import type { PixelRenderer } from '../../print/printHtmlDocument';
import { RenderFailedError } from '../../print/renderErrors';
import { createHostChannel } from '../channel';
import { PrintFailedError } from './printFailure';
import { printingCommands, type PrintingCommands, type PrintOutcome } from './printing';

const drawn = { pixels: new Uint8Array([0, 0, 0, 255, 255, 255, 255, 255]), width: 2, height: 1 };

function printerAnswering(outcome: PrintOutcome, render: PixelRenderer = async () => drawn) {
  const fake = createFakeBridge(() => outcome);
  const renderer = vi.fn(render);
  return { ...fake, renderer, printing: printingCommands(createHostChannel(() => fake.bridge), renderer) };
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

  describe('HTML documents', () => {
    const html = '<main class="receipt">Jami</main>';

    it.each<[string, (p: PrintingCommands) => Promise<PrintOutcome>, unknown[], string, Record<string, unknown>]>([
      [
        'a 58 mm receipt with a Windows printer',
        (p) => p.printReceiptHtml(html, { widthMm: 58, deviceName: 'POS-58', copies: 2, silent: true, printBackground: true }),
        [html, 384, 181],
        'receipt_print_raster',
        { width: 2, height: 1, deviceName: 'POS-58', copies: 2 },
      ],
      [
        'a receipt on 100 mm paper',
        (p) => p.printReceiptHtml(html, { widthMm: 100, host: '10.0.0.5', port: 9100 }),
        [html, 576, 272],
        'receipt_print_raster',
        { width: 2, height: 1, host: '10.0.0.5', port: 9100 },
      ],
      ['a receipt without a width', (p) => p.printReceiptEscPosHtml(html), [html, 576, 272], 'receipt_print_raster', { width: 2, height: 1 }],
      [
        'a label, its size rounded for the host',
        (p) => p.printLabelHtml(html, { widthMm: 57.6, heightMm: 40.4, deviceName: 'XP-365B' }),
        [html, labelDotWidth(57.6), mmToCssPx(57.6), mmToCssPx(40.4)],
        'label_print_raster',
        { width: 2, height: 1, deviceName: 'XP-365B', widthMm: 58, heightMm: 40 },
      ],
      [
        'a label by its height whatever the name, with the default size',
        (p) => p.printReceiptHtml(html, { heightMm: 0 }),
        [html, 464, mmToCssPx(58), mmToCssPx(40)],
        'label_print_raster',
        { width: 2, height: 1, widthMm: 58, heightMm: 40 },
      ],
    ])('%s', async (_case, run, rendered, command, input) => {
      const { printing, renderer, calls } = printerAnswering(printed);
      await expect(run(printing)).resolves.toEqual(printed);
      expect(renderer.mock.calls[0]?.slice(0, rendered.length)).toEqual(rendered);
      expect(calls).toEqual([{ name: command, args: { input }, bytes: drawn.pixels }]);
    });

    it('a document that cannot be drawn sends nothing to the host', async () => {
      const { printing, calls } = printerAnswering(printed, async () => {
        throw new RenderFailedError('Не удалось отрисовать документ для печати');
      });
      await expect(printing.printReceiptHtml(html, { widthMm: 58 })).rejects.toThrow('Не удалось отрисовать документ для печати');
      expect(calls).toEqual([]);
    });

    it('a receipt only kept in a fallback file names the saved receipt', async () => {
      const { printing } = printerAnswering(failed({ error: 'в системе не найдено ни одного принтера', fallbackPath: '/d/r.bin' }));
      await expect(printing.printReceiptHtml(html, { widthMm: 80 })).rejects.toThrow(
        'Не удалось напечатать: в системе не найдено ни одного принтера. Чек сохранён: /d/r.bin',
      );
    });
  });
});
