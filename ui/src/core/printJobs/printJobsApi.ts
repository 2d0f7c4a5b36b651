import { jsonBody, queryString, type RequestFn } from '../api/request';
import { asList, asRecord, isRecord } from '../../domain/shared/json';
import { mapPrintJob, mapPrintTarget, type PrintJob, type PrintTarget } from './records';
import type { FailureReport, HeartbeatBody } from './agentReports';

const jobPath = (id: string) => `/pos/print-jobs/${encodeURIComponent(id)}`;
const agentJobPath = (id: string, step: string) => `/pos/print-agent/jobs/${encodeURIComponent(id)}/${step}`;

async function job(answer: Promise<unknown>): Promise<PrintJob> {
  return mapPrintJob(asRecord(await answer).job);
}

// The backend's print queue as the till calls it: queueing from a till without a printer,
// and the agent's side of the queue on a desktop till.
export function createPrintJobsApi(request: RequestFn) {
  return {
    async printTargets(): Promise<PrintTarget[]> {
      return asList((await request('/pos/print-targets')).targets).map(mapPrintTarget);
    },
    async listJobs(limit = 30): Promise<PrintJob[]> {
      return asList((await request('/pos/print-jobs' + queryString({ limit }))).jobs).map(mapPrintJob);
    },
    getJob: (id: string) => job(request(jobPath(id))),
    retryJob: (id: string) => job(request(jobPath(id) + '/retry', jsonBody({}))),
    queuePrecheck: (input: { sale: unknown; targetDeviceId: string; clientRequestId: string }) =>
      job(request('/pos/print-jobs/precheck', jsonBody(input))),
    queueReprint: (input: { saleId: string | number; targetDeviceId: string; clientReprintId: string }) =>
      job(request('/pos/print-jobs/reprint', jsonBody(input))),

    async heartbeat(body: HeartbeatBody): Promise<void> {
      await request('/pos/print-agent/heartbeat', jsonBody(body));
    },
    // The next job addressed to this device, or null when the queue is empty.
    async claim(): Promise<PrintJob | null> {
      const answer = asRecord(await request('/pos/print-agent/claim', jsonBody({})));
      return isRecord(answer.job) ? mapPrintJob(answer.job) : null;
    },
    started: (id: string) => job(request(agentJobPath(id, 'started'), jsonBody({}))),
    complete: (id: string) => job(request(agentJobPath(id, 'complete'), jsonBody({}))),
    fail: (id: string, report: FailureReport) => job(request(agentJobPath(id, 'fail'), jsonBody(report))),
  };
}

export type PrintJobsApi = ReturnType<typeof createPrintJobsApi>;
export type PrintAgentTransport = Pick<PrintJobsApi, 'heartbeat' | 'claim' | 'started' | 'complete' | 'fail'>;
