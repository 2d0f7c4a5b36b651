import { describe, expect, it } from 'vitest';
import { lineFixture, productFixture } from '../cart/testing';
import {
  effectivePrice,
  mapPriceList,
  mapPriceLists,
  priceListPatches,
  pricesConfirmed,
  resolvePriceOffline,
  resolveRequestChunks,
  retailPatches,
  type PriceList,
} from './priceLists';

const list = (fields: Record<string, unknown>): PriceList => mapPriceList({ id: 4, name: 'Оптовый', ...fields });

describe('price lists', () => {
  it('leaves out lists switched off and fills defaults', () => {
    const lists = mapPriceLists([{ id: 1, name: 'VIP' }, { id: 2, name: 'Старый', active: false }]);
    expect(lists).toHaveLength(1);
    expect(lists[0]).toMatchObject({ id: '1', priceType: 'retail', discountPercent: 0, description: '' });
  });

  it('asks for digit ids above 0, once each, 250 at a time', () => {
    const ids = Array.from({ length: 600 }, (_unused, index) => String(index + 1));
    expect(resolveRequestChunks([...ids, '5', 'local-7', '0', ' 12 ']).map((chunk) => chunk.length)).toEqual([250, 250, 100]);
    expect(resolveRequestChunks(['local-1'])).toEqual([[]]);
  });
});

describe('offline price resolution', () => {
  const rose = productFixture({ id: 7, price: 20000, cost: 11000 });

  it.each<[string, Record<string, unknown>, number, string]>([
    ['explicit price wins', { priceType: 'wholesale', discountPercent: 10, items: [{ productId: 7, price: 15500 }] }, 15500, 'item'],
    ['retail minus percent', { discountPercent: 12.5 }, 17500, 'discount'],
    ['cost plus nothing for a cost list', { priceType: 'cost' }, 11000, 'discount'],
    ['wholesale from cost', { priceType: 'wholesale', discountPercent: -10 }, 12100, 'discount'],
    ['never below zero', { discountPercent: 150 }, 0, 'discount'],
  ])('%s', (_name, fields, price, source) => {
    expect(resolvePriceOffline(list(fields), rose)).toMatchObject({ productId: '7', price, source });
  });

  it('gives 0 when the base price is not positive', () => {
    expect(resolvePriceOffline(list({ priceType: 'cost' }), productFixture({ id: 8, cost: 0 })).price).toBe(0);
  });

  it.each<[number | undefined, number]>([
    [15499.5, 15500],
    [0, 20000],
    [-5, 20000],
    [undefined, 20000],
  ])('effective price of row %s is %s', (price, expected) => {
    expect(effectivePrice(price === undefined ? undefined : { price }, rose)).toBe(expected);
  });
});

describe('applying a list to the receipt', () => {
  const lines = [
    lineFixture({ id: 'a', productId: '7', price: 20000, basePrice: 20000 }),
    lineFixture({ id: 'b', productId: '8', price: 5000, basePrice: 5000 }),
    lineFixture({ id: 'c', type: 'bouquet', bouquetId: '1', price: 250000 }),
  ];
  const catalog = (id: string) => (id === '7' ? { price: 21000 } : undefined);

  it('prices product lines by the list, and those without a row at retail', () => {
    const rows = new Map([['7', { ...resolvePriceOffline(list({ discountPercent: 10 }), productFixture({ id: 7, price: 21000 })) }]]);
    expect(priceListPatches(lines, { id: '4', name: 'Оптовый' }, rows, catalog)).toEqual([
      { id: 'a', patch: { price: 18900, basePrice: 21000, priceListId: '4', priceListName: 'Оптовый' } },
      { id: 'b', patch: { price: 5000, basePrice: 5000, priceListId: null, priceListName: 'Розничный прайс' } },
    ]);
  });

  it('returns to the freshest retail price', () => {
    expect(retailPatches(lines, catalog).map(({ patch }) => patch.price)).toEqual([21000, 5000]);
  });

  it('confirms prices only when every product line has one and nothing is resolving', () => {
    expect(pricesConfirmed(lines, null, new Set(), true)).toBe(true);
    expect(pricesConfirmed(lines, '4', new Set(['7']), false)).toBe(false);
    expect(pricesConfirmed(lines, '4', new Set(['7', '8']), true)).toBe(false);
    expect(pricesConfirmed(lines, '4', new Set(['7', '8']), false)).toBe(true);
  });
});
