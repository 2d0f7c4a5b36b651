import { describe, expect, it, vi } from 'vitest';
import { addProduct, setDiscount, setReceiptDetails, type CartState } from '../../../domain/cart/cart';
import { productFixture } from '../../../domain/cart/testing';
import { mapCustomer } from '../../../domain/customer/customer';
import { mapLoyaltyRule } from '../../../domain/loyalty/loyaltyRule';
import { fixedIdSource } from '../../../domain/shared/ids';
import { memoryStorage, safeStorage } from '../../storage/keyValue';
import { createCartStore } from '../stores/cartStore';
import { attachCustomer, removeCustomer, WAITING_REFUSAL, type CustomerLinkDeps } from './customerLink';
import { createCustomerNeedStore, type CustomerPurpose } from '../stores/customerNeed';
import { withLoyalty, type LoyaltyInputs } from './receiptLoyalty';

const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });
// A card customer with 5 % off, and a shop rule giving 3 % off every receipt.
const carded = mapCustomer({ id: 7, name: 'Дилноза', bonuses: 5000, loyaltyBonusBalance: 15000, loyaltyDiscountPercent: 5 });
const plain = mapCustomer({ id: 8, name: 'Ирина' });
const inputs: LoyaltyInputs = {
  context: { rules: [mapLoyaltyRule({ id: 1, name: 'Всем 3 %', discountValue: 3 })], branchId: '2', now: new Date('2026-12-15T12:00:00+05:00') },
  rulesLoaded: true,
};

// A receipt of 100 000 with its discount already following the rules (3 000), and the links around it.
function setUp(change: { approve?: () => Promise<unknown>; priceListApplies?: boolean; prepare?: (state: CartState) => CartState } = {}) {
  const cart = createCartStore(safeStorage(memoryStorage()), ids);
  cart.getState().attempt((state) => addProduct(state, productFixture({ id: 5, price: 100_000 }), {}, ids));
  cart.getState().apply((state) => (change.prepare ?? ((s: CartState) => s))(setDiscount(state, 3000)));
  const approve = vi.fn(change.approve ?? (async () => true));
  const applyPriceList = vi.fn(async () => change.priceListApplies ?? true);
  const deps: CustomerLinkDeps = {
    cart,
    need: createCustomerNeedStore(),
    approve,
    applyPriceList,
    followDiscount: (state) => withLoyalty(state, inputs),
  };
  return { deps, cart, approve, applyPriceList };
}

describe('attaching a customer to the receipt', () => {
  it('asks the gate, applies the list first, and moves the discount to the customer in the same change', async () => {
    const { deps, cart, approve, applyPriceList } = setUp();
    const seen: Array<[string | undefined, number]> = [];
    cart.subscribe((state) => seen.push([state.customer?.name, state.discount]));

    expect(await attachCustomer({ ...carded, priceListId: '4' }, deps)).toEqual({ ok: true, resumes: null });
    expect(approve).toHaveBeenCalledWith('pos.sales.customer');
    expect(applyPriceList).toHaveBeenCalledWith('4');
    // The card's 5 % beats the rule's 3 %; no state ever shows the customer with the old discount.
    expect(seen).toEqual([['Дилноза', 5000]]);
  });

  it.each<[string, Parameters<typeof setUp>[0], string]>([
    ['the gate refuses', { approve: () => Promise.reject(new Error('Действие отменено: пароль администратора не введён.')) }, 'approval'],
    ["the customer's price list cannot be applied", { priceListApplies: false }, 'price-list'],
  ])('leaves the receipt as it was when %s', async (_what, change, reason) => {
    const { deps, cart } = setUp({ ...change, prepare: (state) => ({ ...state, customer: plain }) });
    const before = cart.getState();
    const outcome = await attachCustomer(carded, deps);
    expect(outcome).toMatchObject({ ok: false, reason });
    expect(cart.getState()).toBe(before);
  });

  it('lets a payment that waited for a customer go on with them, and drops it when the picker is cancelled', async () => {
    const { deps, cart } = setUp();
    const resumed = vi.fn();
    const dropped = vi.fn();
    deps.need.getState().ask({ purpose: 'bonus', resume: resumed, drop: dropped });
    expect(deps.need.getState().picker).toEqual({ purpose: 'bonus' });

    expect(await attachCustomer(carded, deps)).toEqual({ ok: true, resumes: 'bonus' });
    // The payment sees the receipt with the customer's discount already applied.
    expect(resumed).toHaveBeenCalledWith(carded);
    expect(cart.getState().discount).toBe(5000);
    expect(deps.need.getState()).toMatchObject({ picker: null, waiting: null });

    deps.need.getState().ask({ purpose: 'debt', resume: resumed, drop: dropped });
    deps.need.getState().cancel();
    expect(dropped).toHaveBeenCalledTimes(1);
    expect(resumed).toHaveBeenCalledTimes(1);
    expect(deps.need.getState()).toMatchObject({ picker: null, waiting: null });
  });
});

describe('taking the customer off the receipt', () => {
  it.each<[CustomerPurpose, string]>([
    ['bonus', 'Бонусы нельзя списать без клиента.'],
    ['debt', 'Продажу в долг нельзя провести без клиента.'],
  ])('is refused while a %s payment waits for a customer, without asking the gate', async (purpose, text) => {
    const { deps, cart, approve } = setUp({ prepare: (state) => ({ ...state, customer: carded }) });
    deps.need.getState().ask({ purpose, resume: vi.fn(), drop: vi.fn() });
    const before = cart.getState();
    expect(await removeCustomer(deps)).toEqual({ ok: false, reason: 'waiting', purpose });
    expect(WAITING_REFUSAL[purpose].text).toBe(text);
    expect(approve).not.toHaveBeenCalled();
    expect(cart.getState()).toBe(before);
  });

  it('returns to retail prices, the rules-only discount and a cash quick method', async () => {
    const { deps, cart, applyPriceList } = setUp({
      prepare: (state) => setReceiptDetails(setDiscount({ ...state, customer: carded }, 5000), { quickPaymentMethodCode: 'bonus' }, ids),
    });
    expect(await removeCustomer(deps)).toEqual({ ok: true });
    expect(applyPriceList).toHaveBeenCalledWith(null);
    const state = cart.getState();
    expect([state.customer, state.discount, state.details.quickPaymentMethodCode]).toEqual([null, 3000, null]);
  });

  it('keeps a typed discount whoever the customer is', async () => {
    const { deps, cart } = setUp({ prepare: (state) => setReceiptDetails(setDiscount(state, 12_000), { manualReceiptDiscount: true }, ids) });
    await attachCustomer(carded, deps);
    expect(cart.getState().discount).toBe(12_000);
    await removeCustomer(deps);
    expect(cart.getState().discount).toBe(12_000);
  });
});
