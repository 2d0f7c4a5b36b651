import { describe, expect, it } from 'vitest';
import type { RequestFn, RequestOptions } from '../api/request';
import { heartbeatBody, printerMissingReport } from './agentReports';
import { createPrintJobsApi } from './printJobsApi';
import { mapPrintJob, mapPrintTarget } from './records';

function recording(answer: Record<string, unknown>) {
  const sent: Array<[string, string, unknown]> = [];
  const request = (async (path: string, options: RequestOptions = {}) => {
    sent.push([options.method ?? 'GET', path, options.body === undefined ? undefined : JSON.parse(options.body)]);
    return answer;
  }) as RequestFn;
  return { api: createPrintJobsApi(request), sent };
}

describe('print jobs api', () => {
  it('sends each call to its path with its body, ids encoded', async () => {
    const { api, sent } = recording({ job: { id: 'j/1', status: 'QUEUED' }, jobs: [], targets: [] });
    await api.listJobs();
    await api.getJob('j/1');
    await api.retryJob('j/1');
    await api.queuePrecheck({ sale: { id: 'PRE-1' }, targetDeviceId: 'd1', clientRequestId: 'precheck:u' });
    await api.queueReprint({ saleId: 12, targetDeviceId: 'd1', clientReprintId: 'reprint:12:u' });
    await api.printTargets();
    await api.heartbeat(heartbeatBody({ paperWidthMm: 80, copies: 1, printerName: '' }));
    await api.claim();
    await api.started('j/1');
    await api.complete('j/1');
    await api.fail('j/1', printerMissingReport('P'));
    expect(sent.map(([method, path]) => `${method} ${path}`)).toEqual([
      'GET /pos/print-jobs?limit=30',
      'GET /pos/print-jobs/j%2F1',
      'POST /pos/print-jobs/j%2F1/retry',
      'POST /pos/print-jobs/precheck',
      'POST /pos/print-jobs/reprint',
      'GET /pos/print-targets',
      'POST /pos/print-agent/heartbeat',
      'POST /pos/print-agent/claim',
      'POST /pos/print-agent/jobs/j%2F1/started',
      'POST /pos/print-agent/jobs/j%2F1/complete',
      'POST /pos/print-agent/jobs/j%2F1/fail',
    ]);
    expect(sent[2]![2]).toEqual({});
    expect(sent[4]![2]).toEqual({ saleId: 12, targetDeviceId: 'd1', clientReprintId: 'reprint:12:u' });
    expect(sent[7]![2]).toEqual({});
    expect(sent[10]![2]).toEqual({
      errorCode: 'PRINTER_NOT_FOUND',
      error: 'Configured printer is unavailable: P',
      retryable: true,
      uncertain: false,
    });
  });

  it.each([{}, { job: null }])('an empty queue claims nothing (%j)', async (answer) => {
    await expect(recording(answer).api.claim()).resolves.toBeNull();
  });
});

describe('print job records', () => {
  it('fills the defaults and keeps the fields it does not know', () => {
    const job = mapPrintJob({ id: 5, saleId: '42', status: 'QUEUED', extra: 'kept', payload: { mode: 'precheck', note: 1 } });
    expect(job).toMatchObject({ id: '5', saleId: 42, attemptCount: 0, maxAttempts: 5, sourceDeviceId: null, extra: 'kept' });
    expect(job.payload).toMatchObject({ mode: 'precheck', sale: null, cashierName: '', targetPrintProfile: null, note: 1 });
  });

  it.each([
    ['items and payments lists', { items: [], payments: [] }, true],
    ['no payments list', { items: [{ name: 'A' }] }, false],
    ['a list instead of a record', [], false],
  ])('a sale snapshot with %s is usable: %s', (_name, sale, usable) => {
    expect(mapPrintJob({ payload: { sale } }).payload.sale !== null).toBe(usable);
  });

  it('reads the profile width and the target flags', () => {
    expect(mapPrintJob({ payload: { targetPrintProfile: { paperWidthMm: '80' } } }).payload.targetPrintProfile).toEqual({ paperWidthMm: 80 });
    expect(mapPrintTarget({ deviceId: 9, online: 'true', registerName: 'Kassa 1' })).toMatchObject({
      deviceId: '9',
      online: false,
      protocolVersion: 1,
      registerName: 'Kassa 1',
    });
  });
});

describe('heartbeat body', () => {
  it.each([
    [{ paperWidthMm: 80, copies: 9, printerName: 'Kassa' }, { receiptPaperWidthMm: 80, receiptCopies: 5, receiptPrinterConfigured: true }],
    [{ paperWidthMm: 72, copies: 0, printerName: '  ' }, { receiptPaperWidthMm: 58, receiptCopies: 1, receiptPrinterConfigured: false }],
    [{ paperWidthMm: 100, copies: 2.6, printerName: '' }, { receiptPaperWidthMm: 100, receiptCopies: 3, receiptPrinterConfigured: false }],
    [{ paperWidthMm: 58, copies: '3', printerName: '' }, { receiptPaperWidthMm: 58, receiptCopies: 1, receiptPrinterConfigured: false }],
  ])('%j', (device, capabilities) => {
    expect(heartbeatBody(device)).toEqual({
      agentVersion: 'verbix-print-agent/3',
      protocolVersion: 1,
      capabilities: {
        receiptHtml: true,
        exactDeviceRouting: true,
        uncertainOutcomeReview: true,
        backgroundPrinting: true,
        receiptProfileVersion: 2,
        ...capabilities,
      },
    });
  });
});
