import { describe, expect, it } from 'vitest';
import { normalizeApiBase, resolveProductionBase } from './apiBase';

const PROD = 'https://pos.example.uz/api';
const rules = { productionBase: PROD, retiredHosts: ['*.old-hosting.example', 'legacy.example.uz'] };

describe('base address normalisation', () => {
  it.each([
    ['empty', '   ', PROD],
    ['not a URL', 'pos shop', PROD],
    ['not http', 'ftp://shop.example/api', PROD],
    ['retired wildcard host', 'https://a.old-hosting.example/api', PROD],
    ['retired exact host', 'https://legacy.example.uz/', PROD],
    ['already right', 'https://shop.example/api', 'https://shop.example/api'],
    ['path gets /api', 'https://shop.example/shop/', 'https://shop.example/shop/api'],
    ['doubled slashes collapse', 'https://shop.example//pos//', 'https://shop.example/pos/api'],
    ['query and fragment dropped', 'https://shop.example/api/?x=1#top', 'https://shop.example/api'],
    ['dev port on loopback', 'http://localhost:5173', 'http://localhost:5182/api'],
    ['host asset port on loopback', 'http://127.0.0.1:5180/api', 'http://127.0.0.1:5182/api'],
    ['other loopback port kept', 'http://127.0.0.1:9000/api', 'http://127.0.0.1:9000/api'],
    ['dev port elsewhere kept', 'http://192.168.1.5:5173/api', 'http://192.168.1.5:5173/api'],
    ['IPv6 loopback', 'http://[::1]:5173/', 'http://[::1]:5182/api'],
  ])('%s: %s → %s', (_name, input, expected) => {
    expect(normalizeApiBase(input, rules)).toBe(expected);
  });

  it('gives a loopback address without a port the local port only in the settings rule', () => {
    expect(normalizeApiBase('http://localhost/', rules)).toBe('http://localhost/api');
    expect(normalizeApiBase('http://localhost/', { ...rules, defaultLoopbackPort: true })).toBe(
      'http://localhost:5182/api',
    );
  });
});

describe('production base', () => {
  it.each([
    ['browser without a build value uses the page origin', { runtime: 'browser', pageOrigin: 'http://192.168.0.7:8080' }, 'http://192.168.0.7:8080/api'],
    ['desktop without a build value uses the local backend', { runtime: 'desktop', pageOrigin: 'app://localhost' }, 'http://127.0.0.1:5182/api'],
    ['a build value wins', { runtime: 'desktop', pageOrigin: 'app://localhost', configured: 'https://pos.example.uz' }, 'https://pos.example.uz/api'],
    ['blank build value counts as none', { runtime: 'browser', pageOrigin: 'https://shop.example', configured: ' ' }, 'https://shop.example/api'],
  ] as const)('%s', (_name, source, expected) => {
    expect(resolveProductionBase(source)).toBe(expected);
  });
});
