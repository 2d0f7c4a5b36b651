import { DIALOG_UNAVAILABLE, type ApprovalGate } from './approvalGate';
import type { ApprovalRequest } from '../api/request';

// The page's one current gate, which the request function asks when the backend demands an
// approval. The provider swaps it when the employee or register changes.
export interface ApprovalHolder {
  gate: ApprovalGate | null;
  request(request: ApprovalRequest): Promise<string>;
  listeners: Set<() => void>;
  set(gate: ApprovalGate | null): void;
}

export function createApprovalHolder(): ApprovalHolder {
  const holder: ApprovalHolder = {
    gate: null,
    listeners: new Set(),
    request(request) {
      return holder.gate ? holder.gate.requestApproval(request) : Promise.reject(new Error(DIALOG_UNAVAILABLE));
    },
    set(gate) {
      holder.gate?.dispose();
      holder.gate = gate;
      holder.listeners.forEach((listener) => listener());
    },
  };
  return holder;
}
