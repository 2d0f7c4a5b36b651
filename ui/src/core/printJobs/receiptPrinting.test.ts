import { describe, expect, it, vi } from 'vitest';
import { defaultReceiptSettings } from '../../domain/receipt';
import type { PrintOutcome } from '../host/commands/printing';
import type { PrintHtmlOptions } from '../print/printHtmlDocument';
import { precheckSale } from './precheckSale';
import { PRINT_TOO_SLOW } from './printFlows';
import { createReceiptPrinting, type PrintRights, type ReceiptPrintingDeps } from './receiptPrinting';

const ALL_RIGHTS: PrintRights = { canPrintReceipt: true, canReprintReceipt: true, canPrintPrecheck: true };

const sale = {
  id: '41',
  number: '12',
  customerId: '9',
  items: [{ name: 'Atirgul', qty: 3, price: 40_000, discount: 0 }],
  payments: [{ method: 'cash', amount: 120_000 }],
  total: 120_000,
  createdAt: '2026-12-15T09:00:00Z',
};

// A till whose parts are recorded: what was printed and how, what was queued, what was approved.
function till(over: { browser?: boolean; rights?: PrintRights; device?: object; settingsWidth?: 58 | 80; print?: () => Promise<unknown> } = {}) {
  const printed: Array<{ html: string; options: PrintHtmlOptions }> = [];
  const approved: string[] = [];
  const queued: unknown[] = [];
  const printer = {
    getPrinters: async () => [],
    printReceiptHtml: vi.fn(async (html: string, options: PrintHtmlOptions) => {
      printed.push({ html, options });
      return (over.print ? await over.print() : { ok: true, method: 'network', bytes: 10 }) as PrintOutcome;
    }),
  };
  const deps: ReceiptPrintingDeps = {
    printer: over.browser ? null : printer,
    device: () => ({
      receiptPrinterName: 'POS-80',
      receiptPrinterWidthMm: 58,
      receiptPrinterWidthExplicit: false,
      receiptPrinterCopies: 2,
      receiptSilentPrint: true,
      receiptPrintBackground: true,
      receiptFontFamily: 'arial',
      remotePrintTargetDeviceId: '',
      ...over.device,
    }),
    login: () => ({ user: { name: 'Dilnoza' }, store: { id: '1', name: 'Chilonzor' }, register: { id: '2', name: 'Kassa 1' } }),
    rights: () => over.rights ?? ALL_RIGHTS,
    receiptSettings: async () => ({ ...defaultReceiptSettings(), paperWidthMm: over.settingsWidth ?? 58 }),
    findCustomer: async (id) => (id === '9' ? { name: 'Aziza Karimova' } : null),
    approve: async (permission) => {
      approved.push(permission);
      if (permission === 'pos.print.reprint') throw new Error('Действие отменено: пароль администратора не введён.');
    },
    queue: {
      queuePrecheck: async (input) => {
        queued.push(input);
        return { status: 'QUEUED' } as never;
      },
      queueReprint: async (input) => {
        queued.push(input);
        if (input.targetDeviceId === 'dead') throw new Error('Касса не в сети');
        return { status: 'CLAIMED' } as never;
      },
    },
    newId: () => 'u-1',
  };
  return { printing: createReceiptPrinting(deps), printed, approved, queued, printer };
}

describe('printing a sale on the desktop', () => {
  it('prints at the device width with its printer and copies, the customer on it, after the approval', async () => {
    const t = till({ device: { receiptPrinterWidthMm: 100 } });
    expect(await t.printing.printSale({ kind: 'receipt', sale })).toBeNull();
    expect(t.approved).toEqual(['pos.print.receipt']);
    expect(t.printed).toHaveLength(1);
    expect(t.printed[0]?.options).toEqual({ deviceName: 'POS-80', silent: true, copies: 2, widthMm: 100, printBackground: true });
    expect(t.printed[0]?.html).toContain('Aziza Karimova');
    expect(t.printed[0]?.html).toContain('#12');
  });

  it.each([
    ['no right to print', { rights: { canReprintReceipt: true } }, 'receipt', 'Печать недоступна', 'У должности нет права печатать чек.'],
    ['the approval is refused', {}, 'reprint', 'Чек не напечатан', 'Действие отменено: пароль администратора не введён.'],
    ['the printer says no', { print: async () => ({ ok: false, error: 'Принтер POS-80 не отвечает' }) }, 'receipt', 'Чек не напечатан', 'Принтер POS-80 не отвечает'],
    ['the printer says no without a reason', { print: async () => ({ ok: false }) }, 'receipt', 'Чек не напечатан', 'Native print command failed'],
  ] as const)('%s: a notice, and the sale stands', async (_name, over, kind, title, text) => {
    const t = till(over);
    expect(await t.printing.printSale({ kind, sale })).toMatchObject({ title, text });
  });

  it('nothing is printed when the approval is refused', async () => {
    const t = till();
    await t.printing.printSale({ kind: 'reprint', sale });
    expect(t.printer.printReceiptHtml).not.toHaveBeenCalled();
  });

  it('a print that hangs ends as too slow', async () => {
    vi.useFakeTimers();
    try {
      const t = till({ print: () => new Promise(() => undefined) });
      const result = t.printing.printSale({ kind: 'receipt', sale });
      await vi.advanceTimersByTimeAsync(15_000);
      expect(await result).toMatchObject({ title: 'Чек не напечатан', text: PRINT_TOO_SLOW });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('printing from a browser till', () => {
  it.each([
    ['a receipt went with the sale: nothing more', 'receipt', '', null, []],
    ['a reprint without a chosen till', 'reprint', '', { title: 'Касса для печати не выбрана' }, []],
    [
      'a reprint is queued for the chosen till',
      'reprint',
      'dev-5',
      { title: 'Повторная печать поставлена в очередь', text: 'Статус: CLAIMED' },
      [{ saleId: '41', targetDeviceId: 'dev-5', clientReprintId: 'reprint:41:u-1' }],
    ],
    [
      'a reprint the backend refused',
      'reprint',
      'dead',
      { title: 'Повторная печать не поставлена в очередь', text: 'Касса не в сети' },
      [expect.objectContaining({ targetDeviceId: 'dead' })],
    ],
  ] as const)('%s', async (_name, kind, target, notice, queued) => {
    const t = till({ browser: true, device: { remotePrintTargetDeviceId: target } });
    const result = await t.printing.printSale({ kind, sale });
    if (notice === null) expect(result).toBeNull();
    else expect(result).toMatchObject(notice);
    expect(t.queued).toEqual(queued);
  });
});

describe('the pre-check', () => {
  const cart = {
    items: [
      { id: 'l1', type: 'product' as const, productId: '501', name: 'Atirgul', category: 'Gullar', qty: 3, price: 40_000, basePrice: 40_000, discount: 5_000 },
    ],
    customer: null,
    discount: 15_000,
    deliveryAmount: 20_000,
  };
  const place = { cashierId: '7', storeId: '1', registerId: '2', shiftId: '31', currency: 'UZS' };
  const now = new Date('2026-12-15T09:00:00Z');

  it('is the open receipt without number or payments, with its totals', () => {
    expect(precheckSale(cart, place, now)).toMatchObject({
      id: `PRE-${now.getTime()}`,
      items: [{ id: 'l1', productId: '501', qty: 3, price: 40_000, discount: 5_000 }],
      total: 120_000,
      goodsTotal: 100_000,
      deliveryAmount: 20_000,
      discount: 15_000,
      paymentMethod: 'cash',
      payments: [],
      shiftId: '31',
      createdAt: now.toISOString(),
    });
  });

  it('prints here as a pre-check, or is queued for the chosen till', async () => {
    const desk = till();
    expect(await desk.printing.printPrecheck(precheckSale(cart, place, now), null)).toBeNull();
    expect(desk.approved).toEqual(['pos.print.precheck']);
    expect(desk.printed[0]?.html).toContain('Пре чек');

    const browser = till({ browser: true, device: { remotePrintTargetDeviceId: 'dev-5' } });
    expect(await browser.printing.printPrecheck(precheckSale(cart, place, now), null)).toMatchObject({
      title: 'Пречек отправлен на кассу',
      text: 'Сервер передал задание выбранной фактической кассе.',
    });
    expect(browser.queued).toEqual([expect.objectContaining({ targetDeviceId: 'dev-5', clientRequestId: 'precheck:u-1' })]);
  });

  it.each([
    ['no right', { rights: { canPrintReceipt: true } }, cart.items, 'Пречек недоступен'],
    ['an empty receipt', {}, [], 'Чек пустой'],
    ['a browser without a chosen till', { browser: true }, cart.items, 'Касса для печати не выбрана'],
  ] as const)('is refused: %s', async (_name, over, items, title) => {
    const t = till(over);
    expect(await t.printing.printPrecheck({ ...precheckSale(cart, place, now), items: [...items] }, null)).toMatchObject({ title });
    expect(t.printed).toEqual([]);
    expect(t.queued).toEqual([]);
  });

  it('a second press while one prints is ignored', async () => {
    let finish: (value: { ok: boolean }) => void = () => undefined;
    const t = till({ print: () => new Promise((resolve) => (finish = resolve)) });
    const first = t.printing.printPrecheck(precheckSale(cart, place, now), null);
    await vi.waitFor(() => expect(t.printed).toHaveLength(1));
    expect(await t.printing.printPrecheck(precheckSale(cart, place, now), null)).toBeNull();
    finish({ ok: true });
    expect(await first).toBeNull();
    expect(t.printed).toHaveLength(1);
  });
});
