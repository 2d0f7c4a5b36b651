import { act, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mapCustomer } from '../../domain/customer/customer';
import { checkoutTill } from '../../test/checkoutTill';
import { renderScreen } from '../../test/render';
import { PaymentDialog } from './PaymentDialog';
import { useSaleDone } from './saleDoneStore';

afterEach(() => {
  act(() => useSaleDone.getState().dismiss());
  vi.unstubAllGlobals();
});

const loaded = () => screen.findByRole('button', { name: 'Изменить оплату Наличные' }, { timeout: 5000 });

describe('the payment window at the counter', { timeout: 20_000 }, () => {
  it('starts on the amount: digits from a keyboard are the cash handed over, not a discount', async () => {
    const { core } = checkoutTill();
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => undefined} />, { core });
    await loaded();
    await waitFor(() => expect(screen.getByLabelText('Сумма выбранной оплаты')).toHaveFocus());
    await user.keyboard('50000');
    expect(screen.getByLabelText('Скидка (%)')).toHaveValue('');
    expect(screen.getByTestId('payment-change')).toHaveTextContent('3 000 сум');
  });

  it('shows the customer with their bonuses and debt', async () => {
    const { core, cart } = checkoutTill();
    cart.getState().apply((state) => ({ ...state, customer: mapCustomer({ id: 7, name: 'Дилноза', bonuses: 2_000, loyaltyBonusBalance: 8_000, debtBalance: 15_000 }) }));
    renderScreen(<PaymentDialog split={false} onClose={() => undefined} />, { core });
    await loaded();
    const shown = screen.getByTestId('payment-customer');
    expect(shown).toHaveTextContent('Дилноза');
    expect(shown).toHaveTextContent('Бонусы: 10 000 сум');
    expect(shown).toHaveTextContent('Долг: 15 000 сум');
  });

  it.each([
    ['printed as the shop set it', false, { enabled: true, targetDeviceId: 'dev-5' }],
    ['"Не печатать" sends the sale without a print request', true, undefined],
  ])('%s', async (_name, optOut, printRequest) => {
    const { core, posted } = checkoutTill();
    core.settings.getState().setSettings({ remotePrintTargetDeviceId: 'dev-5' });
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => undefined} />, { core });
    await loaded();
    if (optOut) await user.click(screen.getByRole('checkbox', { name: 'Не печатать' }));
    await user.click(screen.getByRole('button', { name: 'Провести' }));
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]?.printRequest).toEqual(printRequest);
  });

  it('after "Провести" the change stays in large type', async () => {
    const { core } = checkoutTill();
    const closed: string[] = [];
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => closed.push('closed')} />, { core });
    await loaded();
    await user.keyboard('50000');
    await user.click(screen.getByRole('button', { name: 'Провести' }));
    await waitFor(() => expect(closed).toEqual(['closed']));
    expect(useSaleDone.getState().done).toMatchObject({ change: 3_000, total: 47_000, printed: false });
  });
});

describe('the payment currency', { timeout: 20_000 }, () => {
  it('converts the line to dollars and sends it with the total in sum as its base', async () => {
    const { core, posted } = checkoutTill({ currencyConfig: { baseCurrency: 'UZS', multiCurrencyEnabled: true, usdToUzsRate: 12_500 } });
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => undefined} />, { core });
    await loaded();
    await user.click(within(screen.getByRole('radiogroup', { name: 'Валюта оплаты' })).getByRole('radio', { name: 'USD' }));
    expect(screen.getByRole('button', { name: 'Изменить оплату Наличные' })).toHaveTextContent('3,76');
    expect(screen.getByTestId('payment-total-currency')).toHaveTextContent('3,76');
    await user.click(screen.getByRole('button', { name: 'Провести' }));
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]?.payments).toEqual([expect.objectContaining({ method: 'cash', currency: 'USD', amount: 3.76, amountBase: 47_000 })]);
  });
});

describe('split payment on a phone', { timeout: 20_000 }, () => {
  function onPhone() {
    vi.stubGlobal('matchMedia', (query: string) => ({ matches: query.includes('max-width'), media: query, addEventListener: () => undefined, removeEventListener: () => undefined }));
  }

  it('asks each method its amount, refuses more than is left and pays the split', async () => {
    onPhone();
    const { core, posted } = checkoutTill();
    const { user } = renderScreen(<PaymentDialog split onClose={() => undefined} />, { core });
    const methods = await screen.findByRole('group', { name: 'Способы оплаты' }, { timeout: 5000 });
    expect(screen.queryByRole('group', { name: 'Сумма оплаты' })).toBeNull();

    await user.click(within(methods).getByRole('button', { name: 'Uzcard' }));
    let dialog = screen.getByRole('dialog', { name: 'Uzcard' });
    expect(dialog).toHaveTextContent('Доступно для этого способа: 47 000 сум');
    const pad = () => within(screen.getByRole('dialog', { name: /Uzcard|Наличные/ })).getByRole('group', { name: 'Сумма этим способом' });
    for (const digit of '50000') await user.click(within(pad()).getByRole('button', { name: digit }));
    await user.click(within(dialog).getByRole('button', { name: 'Сохранить' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent('Сумма больше доступного остатка');

    await user.click(within(pad()).getByRole('button', { name: 'Очистить' }));
    for (const digit of '20000') await user.click(within(pad()).getByRole('button', { name: digit }));
    await user.keyboard('{Enter}');
    expect(screen.queryByRole('dialog', { name: 'Uzcard' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Распределите всю сумму' })).toBeDisabled();

    await user.click(within(methods).getByRole('button', { name: 'Наличные' }));
    dialog = screen.getByRole('dialog', { name: 'Наличные' });
    expect(dialog).toHaveTextContent('Доступно для этого способа: 27 000 сум');
    await user.click(within(dialog).getByRole('button', { name: 'Подставить весь остаток' }));
    await user.click(within(dialog).getByRole('button', { name: 'Сохранить' }));

    // A phone has no printer of its own: without a chosen desktop till the receipt is not printed.
    await user.click(screen.getByRole('checkbox', { name: 'Не печатать' }));
    await user.click(screen.getByRole('button', { name: 'Подтвердить разделение' }));
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]).toMatchObject({
      paymentMethod: 'mixed',
      payments: [expect.objectContaining({ methodCode: 'uzcard', amount: 20_000 }), expect.objectContaining({ methodCode: 'cash', amount: 27_000 })],
    });
  });
});
