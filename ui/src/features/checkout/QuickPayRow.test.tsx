import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mapCustomer } from '../../domain/customer/customer';
import { checkoutTill } from '../../test/checkoutTill';
import { renderScreen } from '../../test/render';
import { QuickPayRow } from './QuickPayRow';
import { SALE_DONE_MS } from './SaleDoneCard';
import { useSaleDone } from './saleDoneStore';

function renderRow(core: ReturnType<typeof checkoutTill>['core'], keysActive = true) {
  const opened: boolean[] = [];
  const view = renderScreen(<QuickPayRow precheck={() => true} openWindow={(split) => opened.push(split)} keysActive={keysActive} />, { core });
  return { ...view, opened };
}

// The row once the methods are loaded.
async function row() {
  await screen.findByRole('button', { name: 'Наличные' }, { timeout: 5000 });
  return screen.getByRole('group', { name: 'Быстрая оплата' });
}

afterEach(() => {
  act(() => useSaleDone.getState().dismiss());
  vi.useRealTimers();
});

describe('the quick payment row', { timeout: 20_000 }, () => {
  it('shows five methods, bonuses, credit and the rest under "Ещё"', async () => {
    const { core } = checkoutTill();
    const { user, opened } = renderRow(core);
    const buttons = within(await row()).getAllByRole('button');
    expect(buttons.map((button) => button.textContent)).toEqual(['Наличные', 'Uzcard', 'Humo', 'Click', 'Payme', 'Бонус', 'Долг', 'Ещё 1']);
    await user.click(screen.getByRole('button', { name: 'Ещё 1' }));
    expect(opened).toEqual([false]);
  });

  it('pays the whole receipt with the tapped method in one request and shows the success state', async () => {
    const { core, cart, posted } = checkoutTill();
    const { user } = renderRow(core);
    await user.click(within(await row()).getByRole('button', { name: 'Click' }));

    await waitFor(() => expect(cart.getState().items).toEqual([]));
    expect(posted()).toHaveLength(1);
    expect(posted()[0]).toMatchObject({
      total: 47_000,
      paymentMethod: 'click',
      payments: [expect.objectContaining({ method: 'click', methodCode: 'click', amount: 47_000, amountBase: 47_000 })],
    });
    const done = await screen.findByRole('status', { name: 'Продажа проведена' });
    expect(done).toHaveTextContent('Оплачено без сдачи');
    expect(within(done).getByTestId('sale-done-change')).toHaveTextContent('47 000 сум');
    expect(within(done).getByRole('button', { name: 'Печать чека' })).toBeInTheDocument();
  });

  it('bonuses: without a customer the picker opens and the payment goes on with the chosen one', async () => {
    const { core, cart, posted } = checkoutTill();
    const { user } = renderRow(core);
    await user.click(within(await row()).getByRole('button', { name: 'Бонус' }));
    expect(core.selling.customerNeed.getState().picker).toEqual({ purpose: 'bonus' });
    expect(posted()).toEqual([]);

    const dilnoza = mapCustomer({ id: 7, name: 'Дилноза', bonuses: 0, loyaltyBonusBalance: 10_000 });
    act(() => {
      cart.getState().apply((state) => ({ ...state, customer: dilnoza }));
      core.selling.customerNeed.getState().attached(dilnoza);
    });
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]).toMatchObject({
      customerId: '7',
      paymentMethod: 'mixed',
      payments: [expect.objectContaining({ method: 'cash', amount: 37_000 }), expect.objectContaining({ methodCode: 'bonus', amount: 10_000 })],
    });
  });

  it('F6 pays in cash, F8 opens the split window; neither acts while a dialog is over the screen', async () => {
    const { core, cart, posted } = checkoutTill();
    const { opened, rerender } = renderRow(core, false);
    await row();
    fireEvent.keyDown(window, { key: 'F6' });
    fireEvent.keyDown(window, { key: 'F8' });
    expect(opened).toEqual([]);

    rerender(<QuickPayRow precheck={() => true} openWindow={(split) => opened.push(split)} keysActive />);
    fireEvent.keyDown(window, { key: 'F8' });
    expect(opened).toEqual([true]);
    fireEvent.keyDown(window, { key: 'F6' });
    await waitFor(() => expect(cart.getState().items).toEqual([]));
    expect(posted()).toHaveLength(1);
    expect(posted()[0]).toMatchObject({ paymentMethod: 'cash', payments: [expect.objectContaining({ method: 'cash', amount: 47_000 })] });
  });

  it('the success state leaves on the next tap anywhere, or by itself', async () => {
    const { core } = checkoutTill();
    renderRow(core);
    await row();
    const done = { title: 'Продажа проведена', change: 3_000, total: 47_000, sale: null, customer: null, printed: false };

    act(() => useSaleDone.getState().show(done));
    expect(screen.getByTestId('sale-done-change')).toHaveTextContent('3 000 сум');
    await new Promise((resolve) => setTimeout(resolve, 10));
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('status', { name: 'Продажа проведена' })).toBeNull();

    vi.useFakeTimers();
    act(() => useSaleDone.getState().show(done));
    act(() => {
      vi.advanceTimersByTime(SALE_DONE_MS - 100);
    });
    expect(screen.getByTestId('sale-done-change')).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(200);
    });
    expect(screen.queryByTestId('sale-done-change')).toBeNull();
  });
});
