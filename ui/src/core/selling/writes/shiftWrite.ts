import { mapShift, type Shift } from '../../../domain/shift/shiftRecord';
import { jsonBody, type RequestFn } from '../../api/request';
import type { DataService, WriteSpec } from '../../data/dataService';
import { isObject } from '../../../domain/shared/json';
import type { OfflineCache } from '../../offline/cache';
import type { OfflineRecord } from '../../offline/record';
import { recordClosedShift, recordOpenedShift } from '../offline/pendingShift';
import type { CloseShiftBody, OpenShiftBody } from '../api/sellingApi';

export const OPEN_SHIFT = 'openShift';
export const CLOSE_SHIFT = 'closeShift';

async function shiftAnswer(request: RequestFn, path: string, body: unknown): Promise<Shift> {
  const answer = await request(path, jsonBody(body));
  return mapShift(isObject(answer.shift) ? answer.shift : {});
}

// The backend's shift takes the copy's place, so the till still knows it when the backend goes away.
const keepShift = (cache: OfflineCache, shift: Shift) => void (cache.shift = shift);

// Queued as [body, client shift id]: the flush learns the server's id for that local id from the
// answer, and the backend recognises a repeat of the opening by the same clientShiftId.
export function openShiftWrite(request: RequestFn, body: OpenShiftBody, now: () => Date = () => new Date()): WriteSpec<Shift> {
  return {
    remote: () => shiftAnswer(request, '/shifts/open', body),
    local: (cache) => recordOpenedShift(cache, body, now().toISOString()),
    post: keepShift,
  };
}

// `serverId` is the id to close on the backend, null while the shift's opening still waits in the
// queue: then the close waits behind it, and the flush sends it with the server's id once known.
export function closeShiftWrite(
  request: RequestFn,
  target: { shiftId: string; serverId: string | null; registerId: string; storeId: string },
  body: CloseShiftBody,
  now: () => Date = () => new Date(),
): WriteSpec<Shift> {
  return {
    remote: () => shiftAnswer(request, `/shifts/${encodeURIComponent(target.serverId ?? target.shiftId)}/close`, body),
    local: (cache) => recordClosedShift(cache, target.shiftId, body, now().toISOString(), target),
    post: keepShift,
    offlineFirst: target.serverId === null,
  };
}

// The server's id for a shift id the screen holds: itself, or what the opening was mapped to;
// null when the opening has not reached the server yet.
export function serverShiftId(shiftId: string, idMap: Readonly<Record<string, string>>): string | null {
  if (!shiftId.startsWith('local-')) return shiftId;
  return idMap[shiftId] ?? null;
}

export interface ShiftWriteDeps {
  data: Pick<DataService, 'write'>;
  offline: { current(): Promise<Pick<OfflineRecord, 'idMap'>> };
  request: RequestFn;
}

export async function writeOpenShift(deps: Pick<ShiftWriteDeps, 'data' | 'request'>, body: OpenShiftBody): Promise<Shift> {
  return deps.data.write(OPEN_SHIFT, [body, body.clientShiftId], openShiftWrite(deps.request, body));
}

export async function writeCloseShift(
  deps: ShiftWriteDeps,
  shift: { id: string; registerId: string; storeId: string },
  body: CloseShiftBody,
): Promise<Shift> {
  const serverId = serverShiftId(shift.id, (await deps.offline.current()).idMap);
  const spec = closeShiftWrite(deps.request, { shiftId: shift.id, serverId, registerId: shift.registerId, storeId: shift.storeId }, body);
  return deps.data.write(CLOSE_SHIFT, [shift.id, body], spec);
}
