import { screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG, mapCurrencyConfig } from '../../domain/money/currency';
import { mapFinanceOperation } from '../../domain/shift/financeOperation';
import { shiftExpectedCash } from '../../domain/shift/shiftCashMovements';
import { mapShift } from '../../domain/shift/shiftRecord';
import { mapSale } from '../../domain/checkout/saleRecord';
import { renderUi } from '../../test/render';
import { CashCountDialog } from './CashCountDialog';

describe('the drawer count keypad', () => {
  it('types over an amount entered in the field, then appends', async () => {
    const { user } = renderUi(
      <CashCountDialog kind="open" config={DEFAULT_CURRENCY_CONFIG} expected={null} onSubmit={async () => {}} onClose={() => {}} />,
    );
    const field = screen.getByRole('textbox', { name: 'Наличные на начало смены' });
    await user.type(field, '150000');
    const keys = within(screen.getByRole('group', { name: 'Сумма, UZS' }));
    await user.click(keys.getByRole('button', { name: '2' }));
    expect(field).toHaveValue('2');
    for (const digit of ['0', '0', '0']) {
      await user.click(keys.getByRole('button', { name: digit }));
    }
    expect(field).toHaveValue('2000');
  });
});

describe('closing the shift', () => {
  // Opened with 300 000 сум and $20; took 252 401 сум in cash (and card money, which stays out);
  // 100 000 сум were put in, 30 000 сум and $5 taken out.
  const at = (time: string) => new Date(`2024-05-03T${time}`).toISOString();
  const shift = mapShift({ status: 'open', openedAt: at('08:00'), openingCash: 300000, openingCashByCurrency: { UZS: 300000, USD: 20 }, registerId: '3' });
  const sales = [
    mapSale({ id: 1, registerId: '3', createdAt: at('10:00'), total: 252401, payments: [{ method: 'cash', amount: 252401, amountBase: 252401, currency: 'UZS' }] }),
    mapSale({ id: 2, registerId: '3', createdAt: at('11:00'), total: 70000, payments: [{ method: 'card', amount: 70000, amountBase: 70000, currency: 'UZS' }] }),
  ];
  const operations = [
    mapFinanceOperation({ id: 1, type: 'income', amount: 100000, currency: 'UZS', operationAt: at('12:00') }),
    mapFinanceOperation({ id: 2, type: 'expense', amount: 30000, currency: 'UZS', operationAt: at('13:00') }),
    mapFinanceOperation({ id: 3, type: 'expense', amount: 5, currency: 'USD', amountBase: 63000, operationAt: at('13:30') }),
  ];
  const expected = shiftExpectedCash(shift, { sales, registerId: '3', operations, now: new Date(at('18:00')) });
  const config = mapCurrencyConfig({ multiCurrencyEnabled: true, supportedCurrencies: ['UZS', 'USD'] });

  function renderClose() {
    const onSubmit = vi.fn(async () => {});
    const rendered = renderUi(<CashCountDialog kind="close" config={config} expected={expected} onSubmit={onSubmit} onClose={() => {}} />);
    const card = (code: string) => within(screen.getByText(code).closest('.cash-card') as HTMLElement);
    return { ...rendered, onSubmit, card };
  }

  it('expects the opening plus cash sales plus cash put in less cash taken out, per currency', () => {
    const { card } = renderClose();
    expect(screen.getByText('Ожидаемые наличные: 622 401 сум · $15')).toBeInTheDocument();
    expect(card('UZS').getByText('Ожидается 622 401 сум')).toBeInTheDocument();
    expect(card('USD').getByText('Ожидается $15')).toBeInTheDocument();
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('shows the shortage or the surplus of each typed count before closing, and closes with the count', async () => {
    const { user, card, onSubmit } = renderClose();
    await user.type(card('UZS').getByRole('textbox'), '612401');
    expect(card('UZS').getByRole('status')).toHaveTextContent('Недостача 10 000 сум');
    await user.type(card('USD').getByRole('textbox'), '15,5');
    expect(card('USD').getByRole('status')).toHaveTextContent('Излишек $0,50');
    await user.clear(card('UZS').getByRole('textbox'));
    await user.type(card('UZS').getByRole('textbox'), '622401');
    expect(card('UZS').getByRole('status')).toHaveTextContent('Без расхождений');
    await user.click(screen.getByRole('button', { name: 'Закрыть смену' }));
    expect(onSubmit).toHaveBeenCalledWith(expect.objectContaining({ amountsByCurrency: { UZS: 622401, USD: 15.5 }, baseCurrencyAmount: 622401 }));
  });
});
