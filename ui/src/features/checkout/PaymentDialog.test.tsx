import { screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import type { FakeAnswer } from '../../test/fakeBackend';
import { checkoutTill, saleAnswer } from '../../test/checkoutTill';
import { renderScreen } from '../../test/render';
import { PaymentDialog } from './PaymentDialog';
import { useSaleDone } from './saleDoneStore';

const CASH_AND_CARD = [
  { id: 1, code: 'cash', methodType: 'cash', name: 'Наличные', sortOrder: 0 },
  { id: 2, code: 'uzcard', methodType: 'card', name: 'Uzcard', sortOrder: 1 },
];

// A till of branch 2, register 3 with an open shift, its cart holding one rose of 47 000.
function setUp(sales: FakeAnswer, systemBehavior: Record<string, unknown> = {}) {
  return checkoutTill({ paymentMethods: CASH_AND_CARD, sales, systemBehavior });
}

async function typeOnPad(user: ReturnType<typeof renderScreen>['user'], digits: string) {
  const pad = screen.getByRole('group', { name: 'Сумма оплаты' });
  for (const digit of digits) {
    await user.click(within(pad).getByRole('button', { name: digit }));
  }
}

// Rendering the window and typing on its keypad takes seconds on a busy CI machine.
describe('the payment window', { timeout: 20_000 }, () => {
  it('sends nothing while a price list is still being applied to the receipt', async () => {
    const { core, cart, posted } = setUp((call) => saleAnswer(call, false));
    core.selling.receiptPriceList.store.setState({ applying: true });
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => undefined} />, { core });

    await screen.findByRole('button', { name: 'Изменить оплату Наличные' }, { timeout: 5000 });
    await user.click(screen.getByRole('button', { name: 'Провести' }));

    expect(await screen.findByText('Прайс-лист ещё не применён')).toBeInTheDocument();
    expect(posted()).toEqual([]);
    expect(cart.getState().items).toHaveLength(1);
  });

  it('takes cash with change and sends one line of 50 000 carrying the total 47 000', async () => {
    const { core, cart, posted } = setUp((call) => saleAnswer(call, false));
    const key = cart.getState().clientSaleId;
    const closed: string[] = [];
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => closed.push('closed')} />, { core });

    await screen.findByRole('button', { name: 'Изменить оплату Наличные' }, { timeout: 5000 });
    await typeOnPad(user, '50000');
    expect(screen.getByTestId('payment-change')).toHaveTextContent('3 000 сум');
    await user.click(screen.getByRole('button', { name: 'Провести' }));

    await waitFor(() => expect(closed).toEqual(['closed']));
    const [body] = posted();
    expect(body?.clientSaleId).toBe(key);
    expect(body?.payments).toEqual([expect.objectContaining({ method: 'cash', amount: 50_000, amountBase: 47_000 })]);
    expect(body).toMatchObject({ total: 47_000, paymentMethod: 'cash', shiftId: '9', storeId: '2', registerId: '3' });
    expect(cart.getState().items).toEqual([]);
    expect(cart.getState().clientSaleId).not.toBe(key);
    expect(await screen.findByText('Продажа проведена')).toBeInTheDocument();
  });

  it('discounts the total from the window by a percent or by the amount after it', async () => {
    const { core, cart, posted } = setUp((call) => saleAnswer(call, false));
    core.approval.set(createApprovalGate(core.auth.getState().user, '3', core.approvalApi));
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });
    await screen.findByRole('button', { name: 'Изменить оплату Наличные' }, { timeout: 5000 });

    await user.type(screen.getByLabelText('Со скидкой'), '40000');
    expect(screen.getByLabelText('Скидка (%)')).toHaveValue('14,89');
    await user.clear(screen.getByLabelText('Со скидкой'));
    await user.type(screen.getByLabelText('Скидка (%)'), '10');
    expect(screen.getByLabelText('Со скидкой')).toHaveValue('42300');
    await user.click(screen.getByRole('button', { name: 'OK' }));

    await waitFor(() => expect(screen.getByTestId('payment-total')).toHaveTextContent('42 300 сум'));
    expect(cart.getState()).toMatchObject({ discount: 4_700, details: { manualReceiptDiscount: true } });
    await user.click(screen.getByRole('button', { name: 'Провести' }));
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]).toMatchObject({ total: 42_300 });
  });

  it('after a lost answer keeps the cart and pays again under the same key; the replay is accepted', async () => {
    // The data service tries a call more than once; the answer stays lost for all of them.
    let lost = true;
    const { core, cart, posted } = setUp((call) => {
      if (lost) throw new TypeError('Failed to fetch');
      return saleAnswer(call, true);
    });
    const key = cart.getState().clientSaleId;
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });

    await user.click(await screen.findByRole('button', { name: 'Провести' }));
    expect(await screen.findByText('Статус оплаты не подтверждён', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(cart.getState().items).toHaveLength(1);
    const tries = posted().length;

    lost = false;
    await user.click(screen.getByRole('button', { name: 'Провести' }));
    await waitFor(() => expect(cart.getState().items).toEqual([]));
    expect(posted().length).toBe(tries + 1);
    expect(new Set(posted().map((body) => body.clientSaleId))).toEqual(new Set([key]));
  });

  it('with offline mode on, a sale the backend cannot take is kept on the till and queued', async () => {
    const { core, cart, posted } = setUp(() => {
      throw new TypeError('Failed to fetch');
    }, { pwaOfflineModeEnabled: true });
    const key = cart.getState().clientSaleId;
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });

    await user.click(await screen.findByRole('button', { name: 'Провести' }));
    expect(await screen.findByText('Чек сохранён офлайн', {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText(/отправится автоматически после восстановления связи\. Печать пропущена\./)).toBeInTheDocument();
    expect(cart.getState().items).toEqual([]);
    expect(core.syncStatus.getState().pendingCount).toBe(1);
    expect(useSaleDone.getState().done).toMatchObject({ title: 'Чек сохранён офлайн', sale: null });
    const [queued] = (await core.offline.current()).queue;
    expect(queued).toMatchObject({ action: 'createSale', args: [{ clientSaleId: key, total: 47_000 }, expect.stringMatching(/^local-sale-/)] });
    expect(posted().every((body) => body.clientSaleId === key)).toBe(true);
  });

  it('a replay of a different earlier sale keeps the lines and warns that the earlier sale stands', async () => {
    const { core, cart } = setUp((call) => saleAnswer(call, true, { total: 120_000, payments: [{ method: 'card', amount: 120_000 }] }));
    const key = cart.getState().clientSaleId;
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });

    await user.click(await screen.findByRole('button', { name: 'Провести' }));
    expect(await screen.findByText('Чек уже проведён ранее')).toBeInTheDocument();
    expect(cart.getState().items.map((line) => line.name)).toEqual(['Роза Red Naomi']);
    // The cart may be paid on purpose later; the old key would only meet the old sale again.
    expect(cart.getState().clientSaleId).not.toBe(key);
  });

  it('splits card and cash, with change from the cash', async () => {
    const { core, cart, posted } = setUp((call) => saleAnswer(call, false));
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });

    await user.click(await screen.findByRole('button', { name: 'Uzcard' }));
    await typeOnPad(user, '30000');
    await user.click(screen.getByRole('button', { name: 'Наличные' }));
    await typeOnPad(user, '20000');
    expect(screen.getByTestId('payment-change')).toHaveTextContent('3 000 сум');
    await user.click(screen.getByRole('button', { name: 'Провести' }));

    await waitFor(() => expect(cart.getState().items).toEqual([]));
    expect(posted()[0]).toMatchObject({
      paymentMethod: 'mixed',
      payments: [
        expect.objectContaining({ method: 'card', amount: 30_000, amountBase: 30_000 }),
        expect.objectContaining({ method: 'cash', amount: 20_000, amountBase: 17_000 }),
      ],
    });
  });

  it.each([
    ['the backend queued the job', { printJob: { id: 'job-1', status: 'QUEUED' } }, 'Чек закреплён за выбранной кассой и поставлен в очередь печати.', 0],
    [
      'the backend did not confirm the job',
      { printJobError: { code: 'PRINT_TARGET_OFFLINE', message: 'Касса не в сети' } },
      // The till reads it as a 503: whether the sale stands is for the journal to tell.
      'Статус оплаты не подтверждён',
      1,
    ],
  ])('a browser till with a chosen desktop till sends the print request with the sale: %s', async (_name, answer, text, linesLeft) => {
    const { core, cart, posted } = setUp((call) => ({ body: { ...saleAnswer(call, false).body, ...answer } }));
    core.settings.getState().setSettings({ remotePrintTargetDeviceId: 'dev-5' });
    const { user } = renderScreen(<PaymentDialog split={false} onClose={() => {}} />, { core });

    await user.click(await screen.findByRole('button', { name: 'Провести' }, { timeout: 5000 }));
    expect((await screen.findAllByText(text, {}, { timeout: 5000 }))[0]).toBeInTheDocument();
    expect(posted()[0]?.printRequest).toEqual({ enabled: true, targetDeviceId: 'dev-5' });
    // Without a confirmed job the cart stays, to be paid again under the same key.
    expect(cart.getState().items).toHaveLength(linesLeft);
  });
});
