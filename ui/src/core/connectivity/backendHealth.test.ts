import { describe, expect, it, vi } from 'vitest';
import { checkBackendHealth, type FetchLike } from './backendHealth';

const answer =
  (body: string, status = 200): FetchLike =>
  async () =>
    new Response(body, { status, headers: { 'content-type': 'application/json' } });

describe('backend health', () => {
  it.each<[string, FetchLike, string]>([
    ['ok true', answer('{"ok":true}'), 'online'],
    ['ok false', answer('{"ok":false}'), 'offline'],
    ['ok as a string', answer('{"ok":"true"}'), 'offline'],
    ['server error with ok body', answer('{"ok":true}', 503), 'offline'],
    ['not JSON (an HTML page)', answer('<!doctype html><title>VERBIX POS</title>'), 'offline'],
    ['null body', answer('null'), 'offline'],
    ['network failure', async () => Promise.reject(new TypeError('Failed to fetch')), 'offline'],
  ])('%s → %s', async (_name, fetchFn, expected) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(checkBackendHealth(fetchFn, '/api/health')).resolves.toBe(expected);
  });

  it('gives up after the time limit when the server never answers', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const hanging: FetchLike = (_url, init) =>
      new Promise((_resolve, reject) => {
        init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      });
    await expect(checkBackendHealth(hanging, '/api/health', 20)).resolves.toBe('offline');
  });
});
