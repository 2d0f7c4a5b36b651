import { describe, expect, it } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../../api/errors';
import type { RequestFn } from '../../api/request';
import { submitSale } from './submitSale';
import { saleFixture } from '../../../test/saleFixture';

const request = saleFixture();

const stored = { id: '77', total: 100_000, items: [{ type: 'product', productId: 5, qty: 2, price: 50_000, discount: 0 }], payments: [{ method: 'cash', methodCode: 'cash', amount: 100_000, amountBase: 100_000 }] };
const earlier = { id: '70', total: 120_000, items: [{ type: 'product', productId: 5, qty: 3, price: 40_000 }], payments: [{ method: 'card', amount: 120_000 }] };

const answering = (answer: () => Record<string, unknown>): RequestFn => (async () => answer()) as RequestFn;

describe('submitSale', () => {
  it.each([
    ['a fresh sale', { sale: stored, replayed: false }, 'sold'],
    ['a replay of this very sale', { sale: stored, replayed: true }, 'sold'],
    ['a replay of a different earlier sale', { sale: earlier, replayed: true }, 'earlier-sale-stands'],
  ])('%s', async (_name, answer, kind) => {
    expect((await submitSale(answering(() => answer), request)).kind).toBe(kind);
  });

  it('reads the refusal of a reused key as the earlier sale standing, with that sale', async () => {
    const conflict = answering(() => {
      throw new ApiHttpError(409, 'Этот чек уже проведён', { code: 'SALE_KEY_REUSED', body: { sale: earlier } });
    });
    const outcome = await submitSale(conflict, request);
    expect(outcome.kind).toBe('earlier-sale-stands');
    expect(outcome.kind === 'earlier-sale-stands' && outcome.sale?.total).toBe(120_000);
  });

  it.each([
    ['an answer without a sale', answering(() => ({ replayed: false })), 'Ответ сервера не содержит продажу'],
    ['a lost connection', answering(() => { throw new ApiConnectionError(); }), 'API недоступен'],
    ['a stock refusal', answering(() => { throw new ApiHttpError(422, 'Недостаточно товара'); }), 'Недостаточно товара'],
  ])('%s fails with its message', async (_name, send, message) => {
    await expect(submitSale(send, request)).rejects.toThrow(message);
  });
});
