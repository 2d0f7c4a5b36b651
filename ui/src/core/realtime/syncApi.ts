import { isNetworkTypeFailure } from '../api/errors';
import { jsonBody, queryString, type RequestFn } from '../api/request';
import { remoteCall, type Reachability } from '../data/reachability';
import { cursorSeq } from '../sync/syncStatusStore';
import type { SyncEventEnvelope } from './eventKeys';

export interface PulledEvents {
  events: SyncEventEnvelope[];
  lastSeq: number;
  hasMore: boolean;
}

export interface PosCommand {
  id: string | number;
  command: string;
}

function envelope(value: unknown): SyncEventEnvelope | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.event !== 'string') return null;
  return { ...(record as unknown as SyncEventEnvelope), seq: cursorSeq(record.seq) };
}

// The sync feed and the register's command queue.
export function createSyncApi(request: RequestFn, reach: Reachability, loopback: boolean) {
  const commandTimeout = loopback ? 3000 : 900;
  return {
    // Both feed the reachability status, so a backend that stopped shows as offline at once.
    async getSyncStatus(): Promise<number> {
      const answer = await remoteCall(reach, () => request('/sync/status', { cache: 'no-store' }), { forceRemote: true });
      return cursorSeq(answer.latestSeq);
    },
    async pullSyncEvents(since: number, branchId: string): Promise<PulledEvents> {
      const answer = await remoteCall(
        reach,
        () => request('/pos/sync/pull' + queryString({ since: String(since), branchId }), { cache: 'no-store' }),
        { forceRemote: true },
      );
      const events = (Array.isArray(answer.events) ? answer.events : []).map(envelope).filter((event): event is SyncEventEnvelope => event !== null);
      return { events, lastSeq: cursorSeq(answer.lastSeq), hasMore: answer.hasMore === true };
    },
    async updateSyncCursor(clientId: string, branchId: string, lastSeq: number): Promise<void> {
      await request('/sync/cursor', jsonBody({ clientId, clientType: 'pos', branchId, lastSeq }));
    },
    // Skipped while offline; a network failure reads as "no commands".
    async pollPosCommands(): Promise<PosCommand[]> {
      if (reach.isOffline()) return [];
      try {
        const answer = await remoteCall(reach, () => request('/pos/commands/poll', jsonBody({})), { timeoutMs: commandTimeout });
        return (Array.isArray(answer.commands) ? answer.commands : []).filter(
          (entry): entry is PosCommand =>
            typeof entry === 'object' && entry !== null && typeof (entry as PosCommand).command === 'string',
        );
      } catch (error) {
        if (isNetworkTypeFailure(error)) return [];
        throw error;
      }
    },
    async completePosCommand(id: string | number, error?: string): Promise<{ ok: boolean }> {
      if (reach.isOffline()) return { ok: false };
      try {
        await remoteCall(
          reach,
          () => request(`/pos/commands/${encodeURIComponent(String(id))}/complete`, jsonBody(error ? { error } : {})),
          { timeoutMs: commandTimeout },
        );
        return { ok: true };
      } catch (failure) {
        if (isNetworkTypeFailure(failure)) return { ok: false };
        throw failure;
      }
    },
  };
}

export type SyncApi = ReturnType<typeof createSyncApi>;
