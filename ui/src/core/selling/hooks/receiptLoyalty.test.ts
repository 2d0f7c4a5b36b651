import { describe, expect, it } from 'vitest';
import { emptyCart, setReceiptDetails, updateQty, type CartState } from '../../../domain/cart/cart';
import { lineFixture } from '../../../domain/cart/testing';
import { mapLoyaltyRule } from '../../../domain/loyalty/loyaltyRule';
import { fixedIdSource } from '../../../domain/shared/ids';
import { withLoyalty, type LoyaltyInputs } from './receiptLoyalty';

const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
// Buy two roses, get the third free; and 10 % off anything that is not a rose.
const RULES = [
  mapLoyaltyRule({ id: 1, name: 'Две розы — третья в подарок', type: 'bundle', buyQty: 2, getQty: 1, productIds: ['5'] }),
  mapLoyaltyRule({ id: 2, name: 'Декор −10 %', discountValue: 10, productIds: ['6'] }),
];
const inputs = (rulesLoaded = true): LoyaltyInputs => ({
  context: { rules: rulesLoaded ? RULES : [], branchId: '2', now: new Date('2026-12-15T12:00:00+05:00') },
  rulesLoaded,
});

function receipt(roses: number, extra: Partial<CartState> = {}): CartState {
  return {
    ...emptyCart(ids),
    items: [lineFixture({ id: 'rose', productId: '5', qty: roses, price: 10_000 }), lineFixture({ id: 'vase', productId: '6', price: 50_000 })],
    selectedItemId: 'rose',
    ...extra,
  };
}
const rose = (state: CartState) => state.items.find((line) => line.id === 'rose');

describe('the receipt as loyalty leaves it', () => {
  it('gives the campaign gift on the selected line and takes it back when the units drop', () => {
    const three = withLoyalty(receipt(3), inputs());
    expect(rose(three)).toMatchObject({ promotionGiftQty: 1, promotionGiftDiscount: 10_000, discount: 10_000 });
    // The vase's rule gives 5 000 on the receipt; the gift is a line discount of its own.
    expect(three.discount).toBe(5000);

    const two = withLoyalty(updateQty(three, 'rose', 2), inputs());
    expect(rose(two)).toMatchObject({ promotionGiftQty: 0, promotionGiftDiscount: 0, discount: 0 });
    expect(withLoyalty(two, inputs())).toBe(two);
  });

  it.each<[string, CartState, LoyaltyInputs, number]>([
    ['follows the rules while nothing was typed', receipt(1, { discount: 0 }), inputs(), 5000],
    ['keeps a typed discount', setReceiptDetails(receipt(1, { discount: 12_000 }), { manualReceiptDiscount: true }, ids), inputs(), 12_000],
    ['keeps a discount until the rules arrive', receipt(1, { discount: 7000 }), inputs(false), 7000],
  ])('%s', (_what, state, given, discount) => {
    expect(withLoyalty(state, given).discount).toBe(discount);
  });

  it('keeps the gifts of a restored receipt until the rules arrive', () => {
    const restored = receipt(3, { items: [lineFixture({ id: 'rose', productId: '5', qty: 3, price: 10_000, discount: 10_000, promotionGiftQty: 1, promotionGiftDiscount: 10_000 })] });
    expect(withLoyalty(restored, inputs(false))).toBe(restored);
  });
});
