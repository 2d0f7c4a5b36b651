import { describe, expect, it } from 'vitest';
import { newClientId } from './clientId';
import { resolveMediaUrl, resolveMediaUrls } from './media';

const BASE = 'https://shop.example/api';

describe('resolveMediaUrl', () => {
  it.each([
    ['', ''],
    ['data:image/png;base64,AAA', 'data:image/png;base64,AAA'],
    ['blob:https://x/1', 'blob:https://x/1'],
    ['http://cdn.example/a.png', 'http://cdn.example/a.png'],
    ['//cdn.example/a.png', 'https://cdn.example/a.png'],
    ['/media/registers/1.jpg', 'https://shop.example/media/registers/1.jpg'],
    ['media/logo.png', 'https://shop.example/media/logo.png'],
  ])('%s → %s', (input, expected) => {
    expect(resolveMediaUrl(BASE, input, 'https:')).toBe(expected);
  });

  it('keeps the input when the base is unusable', () => {
    expect(resolveMediaUrl('not a url', '/a.png')).toBe('/a.png');
  });

  it('the list form drops empty and repeated addresses', () => {
    expect(resolveMediaUrls(BASE, ['/a.png', '', null, 'https://shop.example/a.png', '/b.png'])).toEqual([
      'https://shop.example/a.png',
      'https://shop.example/b.png',
    ]);
  });
});

describe('newClientId', () => {
  it('uses a random UUID when there is one', () => {
    expect(newClientId('sale', { randomUUID: () => '1b4e28ba-2fa1-11d2-883f-0016d3cca427' })).toBe(
      'sale-1b4e28ba-2fa1-11d2-883f-0016d3cca427',
    );
  });

  it('falls back to time and two random groups', () => {
    expect(newClientId('fin', { now: () => 36 ** 3, random: () => 0.5 })).toBe('fin-1000-iiiiiiii-iiiiiiii');
  });

  it('gives distinct ids with the platform source', () => {
    expect(newClientId('debt')).toMatch(/^debt-[0-9a-f-]{36}$/);
    expect(newClientId('debt')).not.toBe(newClientId('debt'));
  });
});
