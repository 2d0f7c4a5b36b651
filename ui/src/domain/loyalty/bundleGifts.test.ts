import { describe, expect, it } from 'vitest';
import { patchLine } from '../cart/cart';
import type { CartLine } from '../cart/cartLine';
import { lineFixture } from '../cart/testing';
import { bundleGiftPatches, campaignGiftRefusal, campaignTerms, giftLabel } from './bundleGifts';
import { mapLoyaltyRule } from './loyaltyRule';

const now = new Date('2024-05-03T12:00:00+05:00');
const buyTwoGetOne = mapLoyaltyRule({ id: 1, name: 'Две розы — третья в подарок', type: 'bundle', buyQty: 2, getQty: 1, productIds: [1] });
const context = { rules: [buyTwoGetOne], customer: null, branchId: '1', now };

function applyGifts(lines: CartLine[], selected: string | null): CartLine[] {
  const patches = new Map(bundleGiftPatches(lines, context, selected).map(({ id, patch }) => [id, patch]));
  return lines.map((line) => (patches.has(line.id) ? patchLine(line, patches.get(line.id) ?? {}) : line));
}

describe('bundle gifts', () => {
  it('gives one of three covered units to the selected line and takes it back at two', () => {
    const three = applyGifts([lineFixture({ id: 'r', productId: '1', price: 15000, qty: 3, discount: 1000 })], 'r');
    expect(three[0]).toMatchObject({ promotionGiftQty: 1, promotionGiftDiscount: 15000, discount: 16000 });
    expect(giftLabel(three[0]!)).toBe('1 в подарок');

    const two = applyGifts([{ ...three[0]!, qty: 2 }], 'r');
    expect(two[0]).toMatchObject({ promotionGiftQty: 0, promotionGiftDiscount: 0, discount: 1000 });
  });

  it('counts units over several covered lines and gives the gift only to the selected one', () => {
    const lines = [lineFixture({ id: 'x', productId: '1', qty: 2 }), lineFixture({ id: 'y', productId: '1', qty: 1 })];
    expect(bundleGiftPatches(lines, context, null)).toEqual([]);
    expect(bundleGiftPatches(lines, context, 'y').map(({ id, patch }) => [id, patch.promotionGiftQty])).toEqual([['y', 1]]);
  });

  it('takes surplus gifts back from the last covered line first', () => {
    const lines = [
      lineFixture({ id: 'x', productId: '1', qty: 1, promotionGiftQty: 1, promotionGiftDiscount: 10000, discount: 10000 }),
      lineFixture({ id: 'y', productId: '1', qty: 2, promotionGiftQty: 1, promotionGiftDiscount: 10000, discount: 10000 }),
    ];
    expect(bundleGiftPatches(lines, context, null)).toEqual([
      { id: 'y', patch: { discount: 0, promotionGiftQty: 0, promotionGiftDiscount: 0 } },
    ]);
  });

  it('drops a gift whose line the campaign no longer covers', () => {
    const stale = lineFixture({ id: 'z', productId: '5', qty: 3, promotionGiftQty: 1, promotionGiftDiscount: 10000, discount: 10000 });
    expect(bundleGiftPatches([stale], context, 'z')).toEqual([{ id: 'z', patch: { discount: 0, promotionGiftQty: 0, promotionGiftDiscount: 0 } }]);
  });

  it('never gives a service line a gift', () => {
    const service = lineFixture({ id: 's', type: 'service', productId: '1', qty: 3 });
    expect(bundleGiftPatches([service], context, 's')).toEqual([]);
  });
});

describe('campaign gift picker', () => {
  it('names the terms and refuses until enough paid units are in the receipt', () => {
    expect(campaignTerms(buyTwoGetOne)).toBe('Купите 2 · подарок 1');
    const receipt = { isReadyOrder: false, branchId: '1', now };
    expect(campaignGiftRefusal(buyTwoGetOne, [lineFixture({ id: 'r', productId: '1', qty: 2, promotionGiftQty: 1 })], receipt)).toEqual({
      title: 'Условие акции не выполнено',
      text: 'Сначала добавьте 2 платн. товар(а) из кампании «Две розы — третья в подарок».',
    });
    expect(campaignGiftRefusal(buyTwoGetOne, [lineFixture({ id: 'r', productId: '1', qty: 2 })], receipt)).toBeNull();
    expect(campaignGiftRefusal(buyTwoGetOne, [], { ...receipt, isReadyOrder: true })?.title).toBe('Готовый заказ зафиксирован');
    expect(campaignGiftRefusal({ ...buyTwoGetOne, active: false }, [], receipt)?.title).toBe('Кампания сейчас не активна');
  });
});
