import type { RequestFn } from '../api/request';
import type { DataService } from '../data/dataService';
import type { SafeStorage } from '../storage/keyValue';
import { createPriceResolver, type ResolvePrices } from './api/priceListPrices';
import { createSellingApi, type SellingApi } from './api/sellingApi';
import { createCartStore, type CartStore } from './stores/cartStore';
import { createCustomerNeedStore, type CustomerNeedStore } from './stores/customerNeed';
import { createReceiptPriceList, type ReceiptPriceList } from './stores/receiptPriceList';
import { createScreenClock, type ScreenClock } from './stores/screenClock';

// What the selling screens share in one window, made once with the client core: the typed backend
// calls, the open receipt and its price list, and the stores the sales screen and the payment
// window talk through.
export interface SellingServices {
  api: SellingApi;
  cart: CartStore;
  // Which payment waits for a customer to be picked.
  customerNeed: CustomerNeedStore;
  prices: ResolvePrices;
  receiptPriceList: ReceiptPriceList;
  screenClock: ScreenClock;
}

export interface SellingServiceDeps {
  request: RequestFn;
  data: Pick<DataService, 'read'>;
  local: SafeStorage;
  currentToken: () => Promise<string | null>;
  refreshSession: () => Promise<unknown>;
  // The signed-in branch, whose catalog copy offline prices are based on.
  branchId: () => string;
}

export function createSellingServices(deps: SellingServiceDeps): SellingServices {
  const cart = createCartStore(deps.local);
  const prices = createPriceResolver({
    request: deps.request,
    currentToken: deps.currentToken,
    refreshSession: deps.refreshSession,
    service: deps.data,
    branchId: deps.branchId,
  });
  return {
    api: createSellingApi(deps.request),
    cart,
    customerNeed: createCustomerNeedStore(),
    prices,
    receiptPriceList: createReceiptPriceList({ cart, resolve: prices }),
    screenClock: createScreenClock(),
  };
}
