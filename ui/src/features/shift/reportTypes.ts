import type { Category } from '../../domain/catalog/category';
import type { Product } from '../../domain/catalog/product';
import { isService } from '../../domain/catalog/product';
import type { Sale, SaleItem } from '../../domain/checkout/saleRecord';
import { formatQuantity, formatSum, toMoney } from '../../domain/money/money';
import { categoryMargins, returnsInScope, salesInScope, NO_CATEGORY, type ReportScope } from '../../domain/shift/reportMetrics';
import { linesInGroup, REPORT_CATEGORY_GROUPS, type ReportCategoryGroup } from '../../domain/shift/reportCategories';
import { BASE_CURRENCY, SUPPORTED_CURRENCIES } from '../../domain/money/currency';
import { formatPerCurrency } from '../../domain/shift/currencyFigures';
import type { FinanceOperationRecord } from '../../domain/shift/financeOperation';
import { expectedShiftCash } from '../../domain/shift/shiftCash';
import { openingCash, openingMovements, operationMovements, saleMovements } from '../../domain/shift/shiftCashMovements';
import { goodsTotal } from '../../domain/shift/shiftFigures';
import type { CashByCurrency, Shift } from '../../domain/shift/shiftRecord';
import { lineRows, metricRows, newestFirst, paymentRows, paymentsCaption, returnRows, type ReportRow, type ReportSection, type ShiftReport } from './reportSections';

// Every kind of shift report the till builds from its own sales and catalog. Reports about
// orders come with the orders screens.

export interface ReportInput {
  sales: readonly Sale[];
  scope: ReportScope;
  products: readonly Product[];
  // The shop's categories: a subcategory counts with its parent's group.
  categories?: readonly Category[];
  shift: Shift | null;
  // The drawer's cash operations: the finance report's expected cash counts those of the period.
  operations?: readonly FinanceOperationRecord[];
  employeeName: (id: string) => string;
  customerName: (id: string) => string;
}

interface Chosen {
  sales: Sale[];
  items: SaleItem[];
  returns: ReturnType<typeof returnsInScope>;
  input: ReportInput;
}

const LOW_STOCK_DEFAULT = 5;

const byName = (item: SaleItem) => item.name;

function linesSection(title: string, description: string, keep: (item: SaleItem) => boolean) {
  return ({ items }: Chosen): ReportSection[] => [{ title, description, rows: lineRows(items.filter(keep), byName) }];
}

function groupSection(title: string, description: string, group: ReportCategoryGroup) {
  return ({ items, input }: Chosen): ReportSection[] => [
    { title, description, rows: lineRows(linesInGroup(items, REPORT_CATEGORY_GROUPS[group], input.categories), byName) },
  ];
}

function available(product: Product): number {
  return product.availableForSource;
}

function stockRow(product: Product, tone: ReportRow['tone']): ReportRow {
  const left = available(product);
  return { label: product.name, detail: product.category || NO_CATEGORY, amount: left, value: `${formatQuantity(left)} ${product.unit}`, tone };
}

// A drawer figure in every currency it holds; the amount is the base currency's part.
function perCurrencyRow(amounts: CashByCurrency): Pick<ReportRow, 'amount' | 'value'> {
  return { amount: amounts[BASE_CURRENCY] ?? 0, value: formatPerCurrency(amounts, SUPPORTED_CURRENCIES) };
}

const countedGoods = (products: readonly Product[]) => products.filter((product) => !isService(product));

const REPORTS = {
  standard: {
    label: 'Стандартный',
    sections: ({ sales, items, returns }: Chosen): ReportSection[] => [
      { title: 'Оплаты', description: 'По способам оплаты', rows: paymentRows(sales, returns) },
      { title: 'Топ товаров', description: 'Лучшие позиции за период', rows: lineRows(items.filter((item) => item.type === 'product'), byName, 8) },
      { title: 'Возвраты', description: 'Последние возвраты', rows: returnRows(returns, 6, (saleReturn) => saleReturn.items.map((item) => item.name).join(', ')) },
    ],
  },
  products: { label: 'Товары', sections: linesSection('Товары', 'Проданные товары', (item) => item.type === 'product') },
  bouquets: { label: 'Проданные букеты', sections: linesSection('Букеты', 'Проданные букеты', (item) => item.type === 'bouquet') },
  flowers: { label: 'Продажи цветов', sections: groupSection('Цветы', 'Позиции категории «Цветы»', 'flowers') },
  greenery: { label: 'Зелень и наполнители', sections: groupSection('Зелень', 'Позиции категории «Зелень»', 'greenery') },
  packaging: {
    label: 'Упаковка и декор',
    sections: groupSection('Упаковка и декор', 'Упаковка, ленты, декор и открытки', 'packaging'),
  },
  services: {
    label: 'Услуги флориста',
    sections: groupSection('Услуги', 'Работа флориста, доставка и услуги', 'services'),
  },
  customers: {
    label: 'Клиенты',
    sections: ({ sales, input }: Chosen): ReportSection[] => {
      const bought = new Map<string, { amount: number; receipts: number }>();
      for (const sale of sales) {
        if (!sale.customerId) continue;
        const entry = bought.get(sale.customerId) ?? { amount: 0, receipts: 0 };
        bought.set(sale.customerId, { amount: entry.amount + goodsTotal(sale), receipts: entry.receipts + 1 });
      }
      const rows = [...bought.entries()]
        .map(([id, entry]) => ({ label: input.customerName(id), detail: `${entry.receipts} чеков`, amount: toMoney(entry.amount) }))
        .sort((a, b) => b.amount - a.amount || a.label.localeCompare(b.label, 'ru'))
        .slice(0, 24);
      return [{ title: 'Клиенты', description: 'Клиенты с наибольшими покупками', rows }];
    },
  },
  receipt: {
    label: 'Чек',
    sections: ({ sales }: Chosen): ReportSection[] => [
      {
        title: 'Чеки',
        description: 'Последние чеки за период',
        rows: newestFirst(sales)
          .slice(0, 24)
          .map((sale) => {
            const returned = toMoney(sale.returns.reduce((sum, saleReturn) => sum + saleReturn.total, 0));
            return {
              label: `Чек ${sale.number || sale.id}`,
              detail: returned > 0 ? `Возврат ${formatSum(returned)}` : paymentsCaption(sale.payments),
              amount: toMoney(goodsTotal(sale) - returned),
            };
          }),
      },
    ],
  },
  stock: {
    label: 'Остатки',
    sections: ({ input }: Chosen): ReportSection[] => [
      {
        title: 'Остатки',
        description: 'Товары с наименьшим остатком',
        rows: countedGoods(input.products)
          .sort((a, b) => available(a) - available(b) || a.name.localeCompare(b.name, 'ru'))
          .slice(0, 18)
          .map((product) => stockRow(product, available(product) <= 0 ? 'danger' : available(product) <= 5 ? 'info' : undefined)),
      },
    ],
  },
  low_stock: {
    label: 'Низкий остаток',
    sections: ({ input }: Chosen): ReportSection[] => [
      {
        title: 'Низкий остаток',
        description: 'Товары на минимальном остатке или ниже',
        rows: countedGoods(input.products)
          .filter((product) => available(product) <= (product.minStock > 0 ? product.minStock : LOW_STOCK_DEFAULT))
          .sort((a, b) => available(a) - available(b) || a.name.localeCompare(b.name, 'ru'))
          .slice(0, 24)
          .map((product) => stockRow(product, available(product) <= 0 ? 'danger' : 'info')),
      },
    ],
  },
  staff: {
    label: 'Сотрудник',
    sections: ({ sales, returns, input }: Chosen): ReportSection[] => {
      const people = new Map<string, { net: number; receipts: number; returned: number }>();
      const entry = (id: string) => people.get(id) ?? { net: 0, receipts: 0, returned: 0 };
      // A return counts against whoever made the sale, also when the sale is older than the period.
      const cashierOf = new Map(input.sales.map((sale) => [sale.id, sale.cashierId ?? '']));
      for (const sale of sales) {
        const id = sale.cashierId ?? '';
        const person = entry(id);
        people.set(id, { ...person, net: person.net + goodsTotal(sale), receipts: person.receipts + 1 });
      }
      for (const saleReturn of returns) {
        const id = cashierOf.get(saleReturn.saleId) ?? '';
        const person = entry(id);
        people.set(id, { ...person, net: person.net - saleReturn.total, returned: person.returned + saleReturn.total });
      }
      const rows = [...people.entries()]
        .map(([id, person]) => ({
          label: id ? input.employeeName(id) : 'Без сотрудника',
          detail: `${person.receipts} чеков · возвраты ${formatSum(person.returned)}`,
          amount: toMoney(person.net),
        }))
        .sort((a, b) => b.amount - a.amount || a.label.localeCompare(b.label, 'ru'));
      return [{ title: 'Сотрудники', description: 'Продажи, чеки и возвраты по сотрудникам', rows }];
    },
  },
  category: {
    label: 'Категория',
    sections: ({ items }: Chosen): ReportSection[] => [
      { title: 'Категории', description: 'Продажи по категориям', rows: lineRows(items, (item) => item.category.trim() || NO_CATEGORY) },
    ],
  },
  discounts: {
    label: 'Скидки и акции',
    sections: ({ sales, items }: Chosen): ReportSection[] => {
      const receiptDiscounts = toMoney(sales.reduce((sum, sale) => sum + sale.discount, 0));
      const lineDiscounts = toMoney(items.reduce((sum, item) => sum + item.discount, 0));
      const discounted = sales.filter((sale) => sale.discount > 0 || sale.items.some((item) => item.discount > 0)).length;
      return [
        {
          title: 'Скидки',
          description: 'Скидки на чек и по позициям',
          rows: [
            { label: 'Скидки на чек', detail: 'На весь чек', amount: receiptDiscounts },
            { label: 'Скидки по позициям', detail: 'На отдельные позиции', amount: lineDiscounts },
            { label: 'Чеков со скидкой', detail: `из ${sales.length}`, amount: discounted, value: String(discounted) },
            { label: 'Итого скидок', detail: 'По товарам и чеку', amount: toMoney(receiptDiscounts + lineDiscounts) },
          ],
        },
        {
          title: 'Позиции со скидкой',
          description: 'Самые большие скидки по позициям',
          rows: items
            .filter((item) => item.discount > 0)
            .sort((a, b) => b.discount - a.discount || a.name.localeCompare(b.name, 'ru'))
            .slice(0, 12)
            .map((item) => ({ label: item.name, detail: `${formatQuantity(item.qty)} шт. на ${formatSum(item.total)}`, amount: toMoney(item.discount) })),
        },
      ];
    },
  },
  margin: {
    label: 'Маржинальность',
    sections: ({ input }: Chosen): ReportSection[] => {
      const cost = new Map(input.products.map((product) => [product.id, product.cost]));
      return [
        {
          title: 'Маржинальность',
          description: 'Выручка минус себестоимость по категориям',
          rows: categoryMargins(input.sales, input.scope, (id) => cost.get(id)).map((row) => ({
            label: row.category,
            detail: `Выручка ${formatSum(row.revenue)} · ${row.marginPercent}%`,
            amount: row.margin,
          })),
        },
      ];
    },
  },
  returns: {
    label: 'Возврат',
    sections: ({ returns }: Chosen): ReportSection[] => [
      { title: 'Возвраты', description: 'Последние возвраты', rows: returnRows(returns, 24, (saleReturn) => paymentsCaption(saleReturn.payments)) },
    ],
  },
  finance: {
    label: 'Финансовый отчет',
    sections: ({ sales, returns, input }: Chosen): ReportSection[] => {
      const gross = toMoney(sales.reduce((sum, sale) => sum + goodsTotal(sale), 0));
      const refunds = toMoney(returns.reduce((sum, saleReturn) => sum + saleReturn.total, 0));
      // The opening count belongs to this register's shift, so it counts only for that register.
      const ownShift = input.shift && input.scope.registerId === input.shift.registerId ? input.shift : null;
      // The drawer by the shift screen's own rule, each currency in its own money.
      const expected = expectedShiftCash([
        ...(ownShift ? openingMovements(ownShift) : []),
        ...saleMovements(sales, returns, 'own'),
        ...operationMovements(input.operations ?? [], input.scope.period, 'own'),
      ]);
      return [
        {
          title: 'Финансы',
          description: 'Наличные и выручка за период',
          rows: [
            { label: 'Наличные на начало смены', detail: 'По открытию смены', ...perCurrencyRow(ownShift ? openingCash(ownShift) : {}) },
            {
              label: 'Ожидается в кассе',
              detail: 'Начало + наличные оплаты − возвраты наличными + внесения − изъятия',
              ...perCurrencyRow(expected),
            },
            { label: 'Валовая выручка', detail: 'Товары по чекам', amount: gross },
            { label: 'Возвраты', detail: `${returns.length} возвратов`, amount: refunds },
            { label: 'Чистая выручка', detail: 'Выручка минус возвраты', amount: toMoney(gross - refunds) },
          ],
        },
        { title: 'Оплаты', description: 'По способам оплаты', rows: paymentRows(sales, returns) },
      ];
    },
  },
} satisfies Record<string, { label: string; sections: (chosen: Chosen) => ReportSection[] }>;

export type ReportType = keyof typeof REPORTS;

export const REPORT_TYPES: ReadonlyArray<{ type: ReportType; label: string }> = (Object.keys(REPORTS) as ReportType[]).map((type) => ({
  type,
  label: REPORTS[type].label,
}));

export function buildReport(type: ReportType, input: ReportInput): ShiftReport {
  const sales = salesInScope(input.sales, input.scope);
  const chosen: Chosen = { sales, items: sales.flatMap((sale) => sale.items), returns: returnsInScope(input.sales, input.scope), input };
  return { title: REPORTS[type].label, metrics: metricRows(input.sales, input.scope), sections: REPORTS[type].sections(chosen) };
}
