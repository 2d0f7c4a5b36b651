import type { HostChannel } from '../channel';

export type ApiMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export interface ApiRequestInput {
  url: string;
  method?: ApiMethod;
  headers?: Record<string, string>;
  body?: string;
}

export interface ApiRequestResult {
  ok: boolean;
  status: number;
  statusText: string;
  body: string;
  headers: Record<string, string>;
}

// HTTP through the host, which is not bound by the page's origin.
export interface ApiBridgeCommands {
  apiRequest(input: ApiRequestInput): Promise<ApiRequestResult>;
}

export function apiBridgeCommands(host: HostChannel): ApiBridgeCommands {
  return {
    apiRequest: (input) => host.call('api_request', { input }),
  };
}
