import { QueryClient } from '@tanstack/react-query';
import { screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { demoSession, fakeBackend, type FakeAnswer } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { ShiftPage } from './ShiftPage';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const minutesAgo = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();
const cash = (amount: number) => ({ method: 'cash', methodCode: 'cash', amount, amountBase: amount, currency: 'UZS' });

// Register 3 of branch 2: the shift opened an hour ago with 300 000; the shift before it (two
// hours ago, the same day unless the test runs just after midnight) took 99 000.
const SHIFT = { id: 9, number: 2, status: 'open', openedAt: minutesAgo(60), closedAt: null, storeId: 2, registerId: 3, openingCash: 300_000 };
const SALES = [
  { id: 1, registerId: 3, createdAt: minutesAgo(120), total: 99_000, goodsTotal: 99_000, payments: [cash(99_000)] },
  { id: 2, registerId: 3, createdAt: minutesAgo(30), total: 252_401, goodsTotal: 252_401, payments: [cash(252_401)] },
];
// The drawer is balance 5; balance 6 is the shop's bank account.
const FINANCE = {
  categories: [],
  balances: [
    { id: 5, branchId: 2, name: 'Касса', balance: 0, currency: 'UZS', active: true },
    { id: 6, branchId: 2, name: 'Расчётный счёт', balance: 0, currency: 'UZS', active: true },
  ],
  operations: [
    { id: 1, type: 'income', toBalanceId: 5, branchId: 2, amount: 100_000, currency: 'UZS', amountBase: 100_000, operationAt: minutesAgo(20) },
    { id: 2, type: 'expense', fromBalanceId: 5, branchId: 2, amount: 30_000, currency: 'UZS', amountBase: 30_000, operationAt: minutesAgo(10) },
    { id: 3, type: 'expense', fromBalanceId: 6, branchId: 2, amount: 500_000, currency: 'UZS', amountBase: 500_000, operationAt: minutesAgo(10) },
  ],
};

function renderShift(routes: Record<string, FakeAnswer> = {}) {
  const backend = fakeBackend({
    'GET /shifts/current': { body: { shift: SHIFT } },
    'GET /sales': { body: { sales: SALES } },
    'GET /finance': { body: FINANCE },
    'GET /currency/config': { body: { config: null } },
    'GET /categories': { body: { categories: [] } },
    'GET /products': { body: { products: [], total: 0 } },
    'GET /clients': { body: { clients: [] } },
    ...routes,
  });
  // Answered by path alone; the full addresses are kept for the tests about the query.
  const asked: string[] = [];
  const fetch: typeof globalThis.fetch = (input, init) => {
    asked.push(input as string);
    return backend.fetch((input as string).split('?')[0] ?? '', init);
  };
  const core = testCore({ fetch });
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return {
    asked,
    ...renderScreen(
      <MemoryRouter>
        <ShiftPage />
      </MemoryRouter>,
      { core, queryClient },
    ),
  };
}

// Sum and dollars accepted; roubles are supported but nobody paid in them.
const MULTI_CURRENCY = { config: { multiCurrencyEnabled: true, baseCurrency: 'UZS', salesCurrency: 'UZS', supportedCurrencies: ['UZS', 'USD', 'RUB'], usdToUzsRate: 12_600 } };
const DOLLAR_SALE = {
  id: 3,
  registerId: 3,
  createdAt: minutesAgo(15),
  currency: 'USD',
  total: 252_000,
  goodsTotal: 252_000,
  items: [{ id: 'l1', type: 'product', name: 'Роза', qty: 10, price: 2, total: 20, currency: 'USD', exchangeRate: 12_600 }],
  payments: [{ method: 'cash', methodCode: 'cash', amount: 20, amountBase: 252_000, currency: 'USD', exchangeRate: 12_600 }],
};
const CURRENCY_REPORT = {
  rows: [
    { currency: 'RUB', income: 0, expense: 0, profit: 0 },
    { currency: 'USD', income: 20, expense: 0, profit: 20 },
    { currency: 'UZS', income: 252_401, expense: 30_000, profit: 222_401 },
  ],
  consolidated: { currency: 'UZS', income: 504_401, expense: 30_000, profit: 474_401 },
};

async function buildFinanceReport(user: ReturnType<typeof renderShift>['user']) {
  const panel = within(await screen.findByRole('region', { name: 'Создание отчета' }, { timeout: 5000 }));
  await user.selectOptions(panel.getByRole('combobox', { name: 'Тип отчета' }), 'finance');
  await user.click(panel.getByRole('button', { name: 'Создать отчет' }));
  return panel.findByTestId('shift-report');
}

describe('the shift screen', { timeout: 20_000 }, () => {
  it('opens on the current shift and expects its cash with the drawer’s cash in and out', async () => {
    const { user } = renderShift();
    expect(await screen.findByRole('radio', { name: 'Текущая смена', checked: true }, { timeout: 5000 })).toBeInTheDocument();
    // 300 000 + 252 401 + 100 000 − 30 000; the earlier shift's sale and the bank account's expense stay out.
    await waitFor(() => expect(screen.getByTestId('shift-expected')).toHaveTextContent('622 401 сум'), { timeout: 5000 });
    expect(screen.getByTestId('shift-bucket-cash')).toHaveTextContent('252 401 сум');

    await user.click(screen.getByRole('button', { name: 'Закрыть смену' }));
    const dialog = within(screen.getByRole('dialog'));
    expect(dialog.getByText('Ожидается 622 401 сум')).toBeInTheDocument();
    await user.type(dialog.getByRole('textbox', { name: 'Наличные на конец смены' }), '622000');
    expect(dialog.getByRole('status')).toHaveTextContent('Недостача 401 сум');
  });

  it('in a multi-currency shop shows the money per currency it came in, without currencies nobody paid in', async () => {
    renderShift({ 'GET /currency/config': { body: MULTI_CURRENCY }, 'GET /sales': { body: { sales: [...SALES, DOLLAR_SALE] } } });
    await waitFor(() => expect(screen.getByTestId('shift-bucket-cash')).toHaveTextContent('252 401 сум · $20'), { timeout: 5000 });
    expect(screen.getByTestId('shift-expected')).toHaveTextContent(/^622 401 сум · \$20$/);
    expect(screen.getByTestId('shift-bucket-card')).toHaveTextContent(/^0 сум$/);
    expect(screen.getByTestId('shift-net')).toHaveTextContent(/^252 401 сум · \$20$/);
  });

  it('adds the currency report to the finance report, per currency and in total', async () => {
    const { user, asked } = renderShift({ 'GET /currency/config': { body: MULTI_CURRENCY }, 'GET /reports/currency': { body: CURRENCY_REPORT } });
    await waitFor(() => expect(screen.getByTestId('shift-expected')).toHaveTextContent('622 401 сум'), { timeout: 5000 });
    const report = within(await buildFinanceReport(user));
    const section = within(await report.findByRole('region', { name: 'Мультивалютный отчет' }));
    const rows = section.getAllByRole('listitem').map((row) => row.textContent);
    expect(rows).toEqual([
      'Сум (UZS)Доход 252 401 сум · Расход 30 000 сум222 401 сум',
      'Доллар (USD)Доход $20 · Расход $0$20',
      'Сводный итог (UZS)Доход 504 401 сум · Расход 30 000 сум474 401 сум',
    ]);
    // The report's own period: from the shift's opening minute to the end of the chosen minute.
    const query = new URL(asked.find((address) => address.includes('/reports/currency')) ?? 'http://none').searchParams;
    expect(new Date(query.get('from') ?? '').getTime()).toBe(new Date(SHIFT.openedAt).setSeconds(0, 0));
    expect(query.get('to')).toMatch(/:59\.999Z$/);
  });

  it('builds the finance report without the currency part when it fails, and gets it on a retry', async () => {
    let answers = 0;
    const { user } = renderShift({
      'GET /currency/config': { body: MULTI_CURRENCY },
      'GET /reports/currency': () => (++answers === 1 ? { status: 500, body: { error: 'Сервер недоступен' } } : { body: CURRENCY_REPORT }),
    });
    await waitFor(() => expect(screen.getByTestId('shift-expected')).toHaveTextContent('622 401 сум'), { timeout: 5000 });
    const report = within(await buildFinanceReport(user));
    expect(report.getByRole('region', { name: 'Финансы' })).toBeInTheDocument();
    expect(await report.findByRole('alert')).toHaveTextContent('Не удалось загрузить отчет по валютам.');
    await user.click(report.getByRole('button', { name: 'Повторить' }));
    expect(await report.findByText('Доллар (USD)')).toBeInTheDocument();
    expect(report.queryByRole('alert')).not.toBeInTheDocument();
  });

  it('asks for no currency report in a shop of one currency', async () => {
    const { user, asked } = renderShift();
    await waitFor(() => expect(screen.getByTestId('shift-expected')).toHaveTextContent('622 401 сум'), { timeout: 5000 });
    const report = within(await buildFinanceReport(user));
    expect(report.getByRole('region', { name: 'Финансы' })).toBeInTheDocument();
    expect(report.queryByRole('region', { name: 'Мультивалютный отчет' })).not.toBeInTheDocument();
    expect(asked.some((address) => address.includes('/reports/currency'))).toBe(false);
  });

  it.each([
    ['no categories at all', [], true],
    ['only expense categories', [{ id: 3, type: 'expense', name: 'Изъятие наличных', active: true }], true],
    ['an income category', [{ id: 2, type: 'income', name: 'Внесение наличных', active: true }], false],
  ])('a cash-in with %s tells whether it goes without a category', async (_, categories, noted) => {
    const { user } = renderShift({ 'GET /finance': { body: { ...FINANCE, categories } } });
    await user.click(await screen.findByRole('button', { name: 'Внесение наличных' }, { timeout: 5000 }));
    const dialog = within(screen.getByRole('dialog'));
    const note = 'Категории для этого типа операции пока не созданы. Операцию можно сохранить без категории.';
    await waitFor(() => expect(dialog.queryByText('Загружаем категории…')).not.toBeInTheDocument());
    if (noted) {
      expect(dialog.getByText(note)).toBeInTheDocument();
    } else {
      expect(dialog.queryByText(note)).not.toBeInTheDocument();
    }
  });
});
