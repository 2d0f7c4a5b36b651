import type { ReceiptPaymentMethod } from '../cart/cart';
import type { CartTotals } from '../cart/cart';
import type { CartLine } from '../cart/cartLine';
import type { CurrencyCode } from '../money/currency';
import { withCurrencyFigures, type CurrencyContext } from '../pricing/lineCurrency';
import type { PaymentLine } from './paymentLine';
import { normalisePayments } from './paymentNormalisation';

// The body of POST /sales, field by field in the order the backend documents. Optional fields
// are left out rather than sent as null.

export interface SaleRequestItem {
  id: string;
  type: CartLine['type'];
  productId?: string;
  bouquetId?: string;
  orderId?: string;
  heldReceiptId?: string;
  name: string;
  category: string;
  qty: number;
  price: number;
  basePrice: number;
  discount: number;
  stock?: number;
  allowNegativeStock?: boolean;
  priceListId?: string | null;
  priceListName?: string;
  currency?: CurrencyCode;
  exchangeRate?: number;
  priceCurrency?: number;
  discountCurrency?: number;
  totalCurrency?: number;
  promotionGiftQty?: number;
  promotionGiftDiscount?: number;
  serviceExecutorId?: string;
  serviceExecutorName?: string;
  // The delivering courier, on every line of a receipt with a delivery cost.
  courierId?: string;
}

export interface SaleRequest {
  clientSaleId: string;
  items: SaleRequestItem[];
  customerId?: string;
  total: number;
  deliveryAmount: number;
  discount: number;
  currency: CurrencyCode;
  bonusAccrual: number;
  salesChannelId?: string;
  salesChannelName?: string;
  paymentMethod: ReceiptPaymentMethod;
  payments: PaymentLine[];
  cashierId: string;
  employeeAssignments: { seller: string[]; courier?: string[] };
  quickWorkflow: boolean;
  storeId: string;
  registerId: string;
  shiftId: string;
  sourceClientId: string;
  printRequest?: { enabled: true; targetDeviceId: string };
  telegramRequestId?: string;
}

export interface SaleRequestInput {
  clientSaleId: string;
  lines: readonly CartLine[];
  currencyContext: CurrencyContext;
  totals: Pick<CartTotals, 'receiptTotal' | 'deliveryAmount' | 'receiptDiscount'>;
  currency: CurrencyCode;
  customerId: string | null;
  bonusAccrual: number;
  salesChannel: { id: string; name: string } | null;
  paymentMethod: ReceiptPaymentMethod;
  payments: readonly PaymentLine[];
  cashierId: string;
  // The receipt's seller; the cashier sells when none was chosen.
  sellerId: string | null;
  courierUserId: string | null;
  quickWorkflow: boolean;
  storeId: string;
  registerId: string;
  shiftId: string;
  sourceClientId: string;
  // A desktop till of the shop that prints this receipt, when printing goes through the backend.
  printTargetDeviceId: string | null;
  telegramRequestId: string | null;
}

function defined<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, entry]) => entry !== undefined)) as T;
}

export function saleRequestItem(line: CartLine): SaleRequestItem {
  return defined({
    id: line.id,
    type: line.type,
    productId: line.productId,
    bouquetId: line.bouquetId,
    orderId: line.orderId,
    heldReceiptId: line.heldReceiptId,
    name: line.name,
    category: line.category,
    qty: line.qty,
    price: line.price,
    basePrice: line.basePrice,
    discount: line.discount,
    stock: line.stock,
    allowNegativeStock: line.allowNegativeStock,
    priceListId: line.priceListId,
    priceListName: line.priceListName,
    currency: line.currency,
    exchangeRate: line.exchangeRate,
    priceCurrency: line.priceCurrency,
    discountCurrency: line.discountCurrency,
    totalCurrency: line.totalCurrency,
    promotionGiftQty: line.promotionGiftQty,
    promotionGiftDiscount: line.promotionGiftDiscount,
    serviceExecutorId: line.serviceExecutorId,
    serviceExecutorName: line.serviceExecutorName,
  });
}

export function buildSaleRequest(input: SaleRequestInput): SaleRequest {
  const total = input.totals.receiptTotal;
  const courier = input.totals.deliveryAmount > 0 && input.courierUserId ? [input.courierUserId] : undefined;
  return defined({
    clientSaleId: input.clientSaleId,
    items: input.lines.map((line) => defined({ ...saleRequestItem(withCurrencyFigures(line, input.currencyContext)), courierId: courier?.[0] })),
    customerId: input.customerId ?? undefined,
    total,
    deliveryAmount: input.totals.deliveryAmount,
    discount: input.totals.receiptDiscount,
    currency: input.currency,
    bonusAccrual: input.bonusAccrual,
    salesChannelId: input.salesChannel?.id,
    salesChannelName: input.salesChannel?.name,
    paymentMethod: input.paymentMethod,
    payments: normalisePayments(input.payments, total),
    cashierId: input.cashierId,
    employeeAssignments: defined({ seller: [input.sellerId || input.cashierId], courier }),
    quickWorkflow: input.quickWorkflow,
    storeId: input.storeId,
    registerId: input.registerId,
    shiftId: input.shiftId,
    sourceClientId: input.sourceClientId,
    printRequest: input.printTargetDeviceId ? { enabled: true as const, targetDeviceId: input.printTargetDeviceId } : undefined,
    telegramRequestId: input.telegramRequestId ?? undefined,
  });
}
