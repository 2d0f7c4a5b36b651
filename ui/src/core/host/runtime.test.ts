import { describe, expect, it } from 'vitest';
import { createFakeBridge } from '../../test/fakeBridge';
import type { HostBridgeCarrier } from './bridge';
import { detectRuntimeKind } from './runtime';

describe('runtime kind', () => {
  it.each<[string, HostBridgeCarrier, string]>([
    ['bridge injected', { __VERBIX_HOST__: createFakeBridge().bridge }, 'desktop'],
    ['no bridge', {}, 'browser'],
    ['bridge key present but empty', { __VERBIX_HOST__: undefined }, 'browser'],
  ])('%s → %s', (_name, scope, kind) => {
    expect(detectRuntimeKind(scope)).toBe(kind);
  });
});
