import { mapCategory, type Category } from '../../domain/catalog/category';
import { mapProduct, type Product } from '../../domain/catalog/product';
import { usableMethods, type PaymentMethod } from '../../domain/checkout/paymentMethods';
import { mapSale, type Sale } from '../../domain/checkout/saleRecord';
import { mapCurrencyConfig, type CurrencyConfig } from '../../domain/money/currency';
import { asList, asRecord } from '../../domain/shared/json';
import { mapShift, type CashByCurrency, type Shift } from '../../domain/shift/shiftRecord';
import { jsonBody, queryString, type RequestFn } from '../api/request';
import { mapFinanceWorkspace, type FinanceWorkspace } from './financeRecords';

// Typed calls of the selling screens: catalog, currency, payment methods, held receipts, shifts,
// finance and the sales list. Each maps its answer once, on arrival, into the domain records.
// Sales themselves go through submitSale.ts.

export interface ProductQuery {
  branchId: string;
  registerId: string;
  sourceClientId: string;
  q?: string;
  category?: string;
}

export const PRODUCT_PAGE_SIZE = 200;
// The client stops asking for pages past this many products whatever the total says.
const PRODUCT_CEILING = 10_000;

export interface ShiftQuery {
  storeId: string;
  registerId: string;
  userId?: string;
}

export interface OpenShiftBody {
  userId: string;
  storeId: string;
  registerId: string;
  sourceClientId: string;
  openingCash: number;
  openingCashByCurrency: CashByCurrency;
  clientShiftId: string;
}

export interface CloseShiftBody {
  closingCash: number;
  closingCashByCurrency: CashByCurrency;
  sourceClientId: string;
}

export interface FinanceOperationBody {
  type: 'income' | 'expense';
  categoryId: number | null;
  fromBalanceId: number | null;
  toBalanceId: number | null;
  branchId: string | null;
  amount: number;
  currency: string;
  amountBase: number;
  exchangeRate: number;
  comment: string;
  counterparty: string;
  operationDate: string;
  operationAt: string;
  sourceClientId: string;
  clientOperationId: string;
}

export interface SellingApi {
  products(query: ProductQuery): Promise<Product[]>;
  categories(branchId: string): Promise<Category[]>;
  currencyConfig(): Promise<CurrencyConfig>;
  paymentMethods(): Promise<PaymentMethod[]>;
  createHeldReceipt(body: object): Promise<void>;
  restoreHeldReceipt(id: string, sourceClientId: string): Promise<void>;
  deleteHeldReceipt(id: string, sourceClientId: string): Promise<void>;
  currentShift(query: ShiftQuery): Promise<Shift | null>;
  openShift(body: OpenShiftBody): Promise<Shift>;
  closeShift(shiftId: string, body: CloseShiftBody): Promise<Shift>;
  sales(query: { branchId: string; registerId?: string }): Promise<Sale[]>;
  financeWorkspace(branchId: string): Promise<FinanceWorkspace>;
  createFinanceBalance(body: { name: string; branchId: string; balance: number; currency: string }): Promise<number>;
  createFinanceOperation(body: FinanceOperationBody): Promise<void>;
}

export function createSellingApi(request: RequestFn, backendUrl: () => string): SellingApi {
  return {
    // Every page of the catalog, sorted by name, until the total (or the ceiling) is reached.
    async products(query) {
      const products: Product[] = [];
      for (let offset = 0; offset < PRODUCT_CEILING; offset += PRODUCT_PAGE_SIZE) {
        const page = await request(
          '/products' +
            queryString({
              branchId: query.branchId,
              registerId: query.registerId,
              sourceClientId: query.sourceClientId,
              q: query.q?.trim(),
              category: query.category,
              limit: PRODUCT_PAGE_SIZE,
              offset,
              sort: 'name',
              direction: 'asc',
            }),
        );
        const rows = asList(page.products);
        products.push(...rows.map((row) => mapProduct(row, { backendUrl: backendUrl() })));
        const total = typeof page.total === 'number' ? page.total : products.length;
        if (rows.length === 0 || products.length >= total) {
          break;
        }
      }
      return products;
    },
    async categories(branchId) {
      const answer = await request('/categories' + queryString({ branchId }));
      return asList(answer.categories).map((row) => mapCategory(row, backendUrl()));
    },
    async currencyConfig() {
      return mapCurrencyConfig((await request('/currency/config')).config);
    },
    async paymentMethods() {
      return usableMethods((await request('/payment-methods')).paymentMethods);
    },
    async createHeldReceipt(body) {
      await request('/held-receipts', jsonBody(body));
    },
    async restoreHeldReceipt(id, sourceClientId) {
      await request(`/held-receipts/${encodeURIComponent(id)}/restore`, jsonBody({ sourceClientId }));
    },
    async deleteHeldReceipt(id, sourceClientId) {
      await request(`/held-receipts/${encodeURIComponent(id)}`, jsonBody({ sourceClientId }, 'DELETE'));
    },
    async currentShift(query) {
      const answer = await request('/shifts/current' + queryString({ ...query }));
      return answer.shift ? mapShift(answer.shift) : null;
    },
    async openShift(body) {
      return mapShift((await request('/shifts/open', jsonBody(body))).shift);
    },
    async closeShift(shiftId, body) {
      return mapShift((await request(`/shifts/${encodeURIComponent(shiftId)}/close`, jsonBody(body))).shift);
    },
    async sales(query) {
      const answer = await request('/sales' + queryString({ ...query }));
      return asList(answer.sales).map(mapSale);
    },
    async financeWorkspace(branchId) {
      return mapFinanceWorkspace(await request('/finance' + queryString({ branchId })));
    },
    async createFinanceBalance(body) {
      const answer = await request('/finance/balances', jsonBody(body));
      return Number(asRecord(answer.balance).id);
    },
    async createFinanceOperation(body) {
      await request('/finance/operations', jsonBody(body));
    },
  };
}
