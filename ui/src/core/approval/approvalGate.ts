import { ApiConnectionError } from '../api/errors';
import { SESSION_CHANGED } from '../api/errors';
import type { ApprovalRequest } from '../api/request';

export const APPROVAL_CANCELLED = 'Действие отменено: пароль администратора не введён.';
export const DIALOG_UNAVAILABLE = 'Окно подтверждения администратора недоступно.';
export const NOT_CONFIRMED = 'Сервер не подтвердил действие.';
export const CHECK_FAILED = 'Не удалось проверить пароль.';
export const LOCAL_APPROVED = 'local-approved';

export interface ApprovalUser {
  id: string;
  adminApprovalSupported: boolean;
  adminApprovalPermissions: string[];
}

export interface ApprovalApi {
  check(permissions: string[]): Promise<string[]>;
  verify(request: ApprovalRequest & { password: string }): Promise<{ token?: string; approved?: boolean }>;
}

export interface PendingApproval {
  id: number;
  request: ApprovalRequest;
}

export interface ApprovalGate {
  readonly user: ApprovalUser | null;
  readonly registerId: string;
  requestApproval(request: ApprovalRequest | string): Promise<string>;
  ensureApproved(user: ApprovalUser | null, permissions: string | readonly string[]): Promise<true>;
  tryApproved(user: ApprovalUser | null, permissions: readonly string[]): Promise<boolean>;
  // The dialog's side.
  current: () => PendingApproval | null;
  subscribe: (listener: () => void) => () => void;
  submit(password: string): Promise<void>;
  cancel(): void;
  dispose(): void;
}

interface Waiting extends PendingApproval {
  resolve(token: string | null): void;
}

// One gate per signed-in employee and register. Requests queue behind one dialog; a new
// employee or register replaces the gate and answers everything still waiting with nothing.
export function createApprovalGate(user: ApprovalUser | null, registerId: string, api: ApprovalApi): ApprovalGate {
  const queue: Waiting[] = [];
  const listeners = new Set<() => void>();
  let nextId = 1;
  let disposed = false;
  const notify = () => listeners.forEach((listener) => listener());

  const answer = (token: string | null) => {
    const head = queue.shift();
    head?.resolve(token);
    notify();
  };

  const checker = async (permissions: string[]): Promise<string[]> => {
    if (disposed) throw new Error(SESSION_CHANGED);
    const listed = user?.adminApprovalPermissions ?? [];
    if (!user || (!user.adminApprovalSupported && listed.length === 0)) {
      return [];
    }
    try {
      return await api.check(permissions);
    } catch (error) {
      // Offline, the employee's own list decides: nothing asked that it names means nothing to ask.
      if (error instanceof ApiConnectionError && !permissions.some((key) => listed.includes(key))) {
        return [];
      }
      throw error;
    }
  };

  const gate: ApprovalGate = {
    user,
    registerId,
    async requestApproval(input) {
      if (disposed) throw new Error(DIALOG_UNAVAILABLE);
      const request: ApprovalRequest = typeof input === 'string' ? { permissions: [input], local: true } : input;
      const token = await new Promise<string | null>((resolve) => {
        queue.push({ id: nextId++, request, resolve });
        notify();
      });
      if (disposed) throw new Error(SESSION_CHANGED);
      if (!token) throw new Error(APPROVAL_CANCELLED);
      return token;
    },
    async ensureApproved(asking, permissions) {
      const wanted = [...new Set((typeof permissions === 'string' ? [permissions] : permissions).filter(Boolean))];
      if (wanted.length === 0) return true;
      if (asking && user && asking.id !== user.id) throw new Error(SESSION_CHANGED);
      const needed = await checker(wanted);
      if (needed.length > 0) {
        await gate.requestApproval({ permissions: needed, local: true });
      }
      return true;
    },
    async tryApproved(asking, permissions) {
      try {
        return await gate.ensureApproved(asking, permissions);
      } catch {
        return false;
      }
    },
    // The same object until the head changes: React compares snapshots by identity.
    current: () => queue[0] ?? null,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async submit(password) {
      const head = queue[0];
      if (!head) return;
      let result: { token?: string; approved?: boolean };
      try {
        result = await api.verify({ ...head.request, password });
      } catch (error) {
        throw new Error(error instanceof Error && error.message ? error.message : CHECK_FAILED, { cause: error });
      }
      if (disposed || queue[0] !== head) return;
      if (result.token) {
        answer(result.token);
      } else if (head.request.local && result.approved === true) {
        answer(LOCAL_APPROVED);
      } else {
        throw new Error(NOT_CONFIRMED);
      }
    },
    cancel: () => answer(null),
    dispose() {
      disposed = true;
      while (queue.length > 0) answer(null);
    },
  };
  return gate;
}

export function createApprovalApi(request: import('../api/request').RequestFn): ApprovalApi {
  return {
    async check(permissions) {
      const answer = await request('/pos/admin-approval/check', { method: 'POST', body: JSON.stringify({ permissions }) });
      return Array.isArray(answer.permissions) ? answer.permissions.filter((key): key is string => typeof key === 'string') : [];
    },
    async verify({ permissions, local, requestHash, password }) {
      const body: Record<string, unknown> = { permissions, local, password };
      if (requestHash) body.requestHash = requestHash;
      const answer = await request('/pos/admin-approval/verify', { method: 'POST', body: JSON.stringify(body) });
      const result: { token?: string; approved?: boolean } = {};
      if (typeof answer.token === 'string' && answer.token) result.token = answer.token;
      if (typeof answer.approved === 'boolean') result.approved = answer.approved;
      return result;
    },
  };
}
