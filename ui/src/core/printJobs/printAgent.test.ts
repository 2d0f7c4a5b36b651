import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../settings/deviceSettings';
import { normalizeReceiptSettings, PRECHECK_LABEL, type ReceiptSettings } from '../../domain/receipt';
import type { PrintOutcome } from '../host/commands/printing';
import type { PrintHtmlOptions } from '../print/printHtmlDocument';
import type { FailureReport, HeartbeatBody } from './agentReports';
import { createPrintAgent, type AgentDeviceSettings, type PrintAgentDeps } from './printAgent';
import { mapPrintJob, type PrintJob } from './records';

const sale = (number: string, extra: Record<string, unknown> = {}) => ({
  id: 'sale-' + number,
  number,
  items: [{ name: 'Atirgul ' + number, qty: 3, price: 40000, discount: 0 }],
  total: 120000,
  payments: [{ method: 'cash', amount: 120000, currency: 'UZS' }],
  cashierId: '7',
  createdAt: '2026-03-08T10:15:00+05:00',
  ...extra,
});

const job = (id: string, payload: Record<string, unknown> = { sale: sale(id) }): PrintJob =>
  mapPrintJob({ id, status: 'CLAIMED', payload });

type Call = [string, ...unknown[]];

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const okOutcome: PrintOutcome = { ok: true, method: 'network', bytes: 100 };

// A backend queue and a printer that record what the agent did, in order.
function harness(
  options: {
    jobs?: PrintJob[];
    device?: Partial<AgentDeviceSettings>;
    printers?: readonly string[];
    print?: (html: string, options: PrintHtmlOptions) => Promise<PrintOutcome>;
    settings?: () => Promise<ReceiptSettings>;
    claim?: () => Promise<PrintJob | null>;
    complete?: () => Promise<PrintJob>;
  } = {},
) {
  const queue = [...(options.jobs ?? [])];
  const calls: Call[] = [];
  const printed: Array<{ html: string; options: PrintHtmlOptions }> = [];
  const device: AgentDeviceSettings = { ...defaultSettings('https://api.example/api'), ...options.device };
  const deps: PrintAgentDeps = {
    transport: {
      heartbeat: async (body: HeartbeatBody) => void calls.push(['heartbeat', body.capabilities]),
      claim:
        options.claim ??
        (async () => {
          const next = queue.shift() ?? null;
          calls.push(['claim', next?.id ?? null]);
          return next;
        }),
      started: async (id) => (calls.push(['started', id]), job(id)),
      complete: options.complete ?? (async (id) => (calls.push(['complete', id]), job(id))),
      fail: async (id, report: FailureReport) => (calls.push(['fail', id, report]), job(id)),
    },
    login: { user: { name: 'Dilnoza' }, store: { id: '1', name: 'Chilonzor' }, register: { id: '2', name: 'Kassa 1' } },
    device: () => device,
    receiptSettings: options.settings ?? (async () => normalizeReceiptSettings({ paperWidthMm: 58, receiptLanguage: 'ru' })),
    findCustomer: async (id) => ({ name: 'Клиент ' + id }),
    printer: {
      getPrinters: async () => (options.printers ?? ['Kassa-80']).map((name) => ({ name })),
      printReceiptHtml: async (html, printOptions) => {
        calls.push(['print']);
        printed.push({ html, options: printOptions });
        return options.print ? options.print(html, printOptions) : okOutcome;
      },
    },
  };
  return { agent: createPrintAgent(deps), calls, printed, queue, device };
}

const failures = (calls: Call[]) => calls.filter(([name]) => name === 'fail').map(([, id, report]) => [id, report]);

describe('print agent drain', () => {
  it('claims, starts, prints and completes each job in claim order until the queue is empty', async () => {
    const h = harness({ jobs: [job('a'), job('b')], device: { receiptPrinterName: 'Kassa-80', receiptPrinterCopies: 2 } });
    await h.agent.drain(true);
    expect(h.calls.map(([name, id]) => (name === 'heartbeat' ? name : `${name}:${String(id)}`))).toEqual([
      'heartbeat',
      'claim:a',
      'started:a',
      'print:undefined',
      'complete:a',
      'claim:b',
      'started:b',
      'print:undefined',
      'complete:b',
      'claim:null',
    ]);
    expect(h.printed[0]!.html).toContain('Atirgul a');
    expect(h.printed[0]!.html).toContain('Dilnoza');
    expect(h.printed[0]!.options).toMatchObject({ deviceName: 'Kassa-80', copies: 2, widthMm: 58, silent: true });
  });

  it('starts no second drain while one runs, and the running one claims the jobs that arrive meanwhile', async () => {
    const paper = deferred<PrintOutcome>();
    let first = true;
    const h = harness({
      jobs: [job('a')],
      print: () => (first ? ((first = false), paper.promise) : Promise.resolve(okOutcome)),
    });
    const running = h.agent.drain();
    await new Promise((resolve) => setTimeout(resolve, 0));
    // A burst of triggers while the first job prints, and a new job in the queue.
    h.queue.push(job('b'));
    await Promise.all([h.agent.drain(), h.agent.drain(true), h.agent.drain()]);
    paper.resolve(okOutcome);
    await running;
    expect(h.calls.filter(([name]) => name === 'claim').map(([, id]) => id)).toEqual(['a', 'b', null]);
    expect(h.calls.some(([name]) => name === 'heartbeat')).toBe(false);
  });

  it('ends silently on a failed claim, and the next trigger drains again', async () => {
    let down = true;
    const queue = [job('a')];
    const h = harness({
      claim: async () => {
        if (down) throw new Error('API недоступен');
        return queue.shift() ?? null;
      },
    });
    await expect(h.agent.drain()).resolves.toBeUndefined();
    down = false;
    await h.agent.drain();
    expect(h.calls.filter(([name]) => name === 'complete')).toEqual([['complete', 'a']]);
  });

  it('does nothing after stop, and a running drain claims no further job', async () => {
    const paper = deferred<PrintOutcome>();
    const h = harness({ jobs: [job('a'), job('b')], print: () => paper.promise });
    const running = h.agent.drain();
    await new Promise((resolve) => setTimeout(resolve, 0));
    h.agent.stop();
    paper.resolve(okOutcome);
    await running;
    await h.agent.drain(true);
    expect(h.calls.filter(([name]) => name === 'claim').map(([, id]) => id)).toEqual(['a']);
    expect(h.calls.filter(([name]) => name === 'heartbeat')).toEqual([]);
  });
});

describe('print agent failure reports', () => {
  const uncertain = (error: string) => ({ errorCode: 'PRINT_OUTCOME_UNCERTAIN', error, retryable: false, uncertain: true });
  const preparation = (error: string) => ({ errorCode: 'PRINT_PREPARATION_FAILED', error, retryable: true, uncertain: false });

  it.each([
    [
      'a printer that throws after the job started',
      { print: async () => Promise.reject(new Error('Не удалось напечатать: сетевой принтер')) },
      uncertain('Не удалось напечатать: сетевой принтер'),
      true,
    ],
    ['an outcome that is not ok', { print: async () => ({ ...okOutcome, ok: false, error: 'очередь печати: занято' }) }, uncertain('очередь печати: занято'), true],
    ['an outcome that is not ok and says nothing', { print: async () => ({ ...okOutcome, ok: false }) }, uncertain('Native print command failed'), true],
    ['settings that cannot be had', { settings: async () => Promise.reject(new Error('нет настроек')) }, preparation('нет настроек'), false],
    [
      'a printer removed from the system',
      { device: { receiptPrinterName: 'Kassa-80' }, printers: ['Kassa-58', 'kassa-80'] },
      { errorCode: 'PRINTER_NOT_FOUND', error: 'Configured printer is unavailable: Kassa-80', retryable: true, uncertain: false },
      false,
    ],
  ] as const)('%s', async (_name, options, report, started) => {
    const h = harness({ jobs: [job('a')], ...options });
    await h.agent.drain();
    expect(failures(h.calls)).toEqual([['a', report]]);
    expect(h.calls.some(([name]) => name === 'started')).toBe(started);
    expect(h.calls.some(([name]) => name === 'complete')).toBe(false);
  });

  it('fails a job without a sale snapshot as unprepared and goes on with the next job', async () => {
    const broken = [
      job('no-sale', { mode: 'precheck' }),
      job('no-lists', { sale: { id: 'x', items: [] } }),
    ];
    const h = harness({ jobs: [...broken, job('good')] });
    await h.agent.drain();
    expect(failures(h.calls)).toEqual([
      ['no-sale', preparation('Print job does not contain a valid sale snapshot')],
      ['no-lists', preparation('Print job does not contain a valid sale snapshot')],
    ]);
    expect(h.calls.filter(([name]) => name === 'complete')).toEqual([['complete', 'good']]);
  });

  it('fails every job without printing while the configured printer is missing', async () => {
    const h = harness({ jobs: [job('a'), job('b')], device: { receiptPrinterName: 'Removed' }, printers: [] });
    await h.agent.drain();
    expect(failures(h.calls).map(([id, report]) => [id, (report as FailureReport).errorCode])).toEqual([
      ['a', 'PRINTER_NOT_FOUND'],
      ['b', 'PRINTER_NOT_FOUND'],
    ]);
    expect(h.printed).toEqual([]);
  });

  it('never reports a printed job as unprepared when its completion report is lost', async () => {
    const h = harness({ jobs: [job('a')], complete: async () => Promise.reject(new Error('API недоступен')) });
    await h.agent.drain();
    expect(h.printed).toHaveLength(1);
    expect(failures(h.calls)).toEqual([]);
  });
});

describe('print agent receipt', () => {
  it('prints a pre-check without number and payments, with the signed-in user when the job names no cashier', async () => {
    const h = harness({ jobs: [job('p', { mode: 'precheck', sale: sale('77', { customerId: '5' }) })] });
    await h.agent.drain();
    const { html } = h.printed[0]!;
    expect(html).toContain(PRECHECK_LABEL);
    expect(html).not.toContain('#77');
    expect(html).not.toContain('Наличные');
    expect(html).toContain('Dilnoza');
    expect(html).toContain('Клиент 5');
  });

  it.each([
    ['the branch width when the device width was never saved here', { receiptPrinterWidthMm: 100 }, { paperWidthMm: 80 }, 58],
    ['a saved device width', { receiptPrinterWidthMm: 100, receiptPrinterWidthExplicit: true }, { paperWidthMm: 80 }, 100],
    ['the job profile when the saved device width is not a roll width', { receiptPrinterWidthMm: 72, receiptPrinterWidthExplicit: true }, { paperWidthMm: 80 }, 80],
  ])('lays out at %s', async (_name, device, profile, width) => {
    const h = harness({
      jobs: [job('a', { sale: sale('1'), targetPrintProfile: profile, cashierName: 'Aziza' })],
      device,
      settings: async () => normalizeReceiptSettings({ paperWidthMm: 58 }),
    });
    await h.agent.drain();
    expect(h.printed[0]!.options.widthMm).toBe(width);
    expect(h.printed[0]!.html).toContain('Aziza');
  });
});
