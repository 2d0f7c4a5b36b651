import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  canPrint,
  precheckQueuedNotice,
  PRINT_TOO_SLOW,
  printFailedNotice,
  reprintNotQueuedNotice,
  reprintQueuedNotice,
  saleDoneNotice,
  salePrintRoute,
  withPrintTimeLimit,
  type SaleOutcome,
} from './printFlows';

afterEach(() => void vi.useRealTimers());

describe('after a sale', () => {
  const sale = (over: Partial<SaleOutcome>): SaleOutcome => ({
    runtime: 'browser',
    offline: false,
    orderHandout: false,
    printRequested: true,
    printJob: null,
    printJobError: null,
    ...over,
  });

  it.each([
    ['browser, queued offline', { offline: true }, 'Чек сохранён офлайн', 'Чек надёжно сохранён на устройстве и отправится автоматически после восстановления связи. Печать пропущена.', 'success'],
    ['browser, no print asked', { printRequested: false }, 'Продажа проведена', 'Чек сохранен без печати.', 'success'],
    ['browser, the job was refused', { printJobError: { message: 'Касса не в сети' } }, 'Продажа проведена', 'Продажа сохранена, но печать не поставлена в очередь: Касса не в сети', 'warning'],
    ['browser, an order handed out with its job', { orderHandout: true, printJob: { id: 'j1' } }, 'Заказ выдан', 'Чек закреплён за выбранной кассой и поставлен в очередь печати.', 'success'],
    ['browser, neither job nor error', {}, 'Продажа проведена', 'Продажа сохранена; статус печати не подтверждён.', 'success'],
    ['desktop, printing off', { runtime: 'desktop', printRequested: false }, 'Продажа проведена', 'Чек сохранен без печати.', 'success'],
    ['desktop, printing locally', { runtime: 'desktop' }, 'Продажа проведена', null, 'success'],
  ] as const)('%s', (_name, over, title, text, tone) => {
    expect(saleDoneNotice(sale(over))).toEqual({ title, text, tone });
  });

  const route = { runtime: 'browser', offlineQueue: false, printAfterSale: true, paymentOptsOut: false, targetDeviceId: '', phoneScreen: false } as const;
  it.each([
    ['desktop prints itself', { runtime: 'desktop' }, { kind: 'local' }],
    ['a browser with a target asks it', { targetDeviceId: ' dev-7 ' }, { kind: 'remote', targetDeviceId: 'dev-7' }],
    ['a browser desktop without a target prints nothing', {}, { kind: 'none' }],
    ['the offline queue prints nothing', { runtime: 'desktop', offlineQueue: true }, { kind: 'none' }],
    ['a payment that opts out prints nothing', { targetDeviceId: 'd', paymentOptsOut: true }, { kind: 'none' }],
  ] as const)('%s', (_name, over, expected) => {
    expect(salePrintRoute({ ...route, ...over })).toEqual(expected);
  });

  it('refuses the sale on a phone without a target', () => {
    expect(salePrintRoute({ ...route, phoneScreen: true })).toMatchObject({
      kind: 'refuse',
      notice: { title: 'Касса для печати не выбрана', text: 'Откройте Настройки → Принтер чека и выберите установленную кассу.' },
    });
  });
});

describe('reprints and pre-checks', () => {
  it.each([
    [{ status: 'QUEUED' }, 'Чек закреплён за выбранной кассой.', 'Сервер передал задание выбранной фактической кассе.'],
    [{ status: 'CLAIMED' }, 'Статус: CLAIMED', 'Статус печати: CLAIMED'],
  ])('a %j job', (job, reprint, precheck) => {
    expect(reprintQueuedNotice(job)).toMatchObject({ title: 'Повторная печать поставлена в очередь', text: reprint });
    expect(precheckQueuedNotice(job)).toMatchObject({ title: 'Пречек отправлен на кассу', text: precheck });
  });

  it.each([
    [new Error('Продажа не найдена'), 'Продажа не найдена', 'Продажа не найдена'],
    [new Error(''), 'Проверьте соединение и выбранную кассу.', 'Проверьте принтер и попробуйте снова'],
    [undefined, 'Проверьте соединение и выбранную кассу.', 'Проверьте принтер и попробуйте снова'],
  ])('failure %#', (error, reprint, print) => {
    expect(reprintNotQueuedNotice(error).text).toBe(reprint);
    expect(printFailedNotice('receipt', error)).toEqual({ tone: 'error', title: 'Чек не напечатан', text: print });
    expect(printFailedNotice('precheck', error).title).toBe('Пречек не напечатан');
  });

  it.each([
    ['receipt', {}, false],
    ['receipt', { canReprintReceipt: true }, false],
    ['reprint', { canReprintReceipt: true }, true],
    ['receipt', { canPrintReceipt: true }, true],
  ] as const)('%s with %j may print: %s', (kind, rights, allowed) => {
    expect(canPrint(kind, rights)).toBe(allowed);
  });
});

describe('print time limit', () => {
  it('gives up on a print that hangs for 15 s with the printer hint', async () => {
    vi.useFakeTimers();
    const hung = withPrintTimeLimit(new Promise(() => undefined));
    const outcome = expect(hung).rejects.toThrow(PRINT_TOO_SLOW);
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
  });

  it('passes a print that answers in time, success or failure, and leaves no timer behind', async () => {
    vi.useFakeTimers();
    await expect(withPrintTimeLimit(Promise.resolve('ok'))).resolves.toBe('ok');
    await expect(withPrintTimeLimit(Promise.reject(new Error('нет бумаги')))).rejects.toThrow('нет бумаги');
    expect(vi.getTimerCount()).toBe(0);
  });
});
