import { act, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { checkoutTill } from '../../test/checkoutTill';
import { renderScreen } from '../../test/render';
import { QuickPayRow } from './QuickPayRow';
import { useChannelNeed } from './channelNeed';
import { useSaleDone } from './saleDoneStore';

const CHANNELS = [
  { id: 'store', name: 'Магазин', enabled: true },
  { id: 'phone', name: 'Телефон', enabled: false },
  { id: 'instagram', name: 'Instagram', enabled: true },
];

// A till in `mode` whose shop requires a sales channel; one tap on "Наличные" pays.
async function payInCash(mode: 'standard' | 'quick') {
  const till = checkoutTill({ systemBehavior: { requireSalesChannelForSale: true, salesChannels: CHANNELS } });
  till.core.settings.getState().setSettings({ operationMode: mode });
  const view = renderScreen(<QuickPayRow precheck={() => true} openWindow={() => undefined} keysActive />, { core: till.core });
  await view.user.click(await screen.findByRole('button', { name: 'Наличные' }, { timeout: 5000 }));
  return { ...till, ...view };
}

afterEach(() => {
  act(() => {
    useSaleDone.getState().dismiss();
    useChannelNeed.getState().answer(null);
  });
});

describe('the quick workflow sales channel', { timeout: 20_000 }, () => {
  it('asks for the channel before the sale and sends the chosen one with the quick workflow mark', async () => {
    const { posted, user, cart } = await payInCash('quick');
    const dialog = await screen.findByRole('dialog', { name: 'Закрытие чека' });
    expect(dialog).toHaveTextContent('Выберите канал продаж');
    expect(dialog).toHaveTextContent('Канал будет сохранён в чеке и учтён в отчётности.');
    const offered = within(within(dialog).getByRole('list', { name: 'Каналы продаж' })).getAllByRole('button');
    expect(offered.map((button) => button.textContent)).toEqual(['Магазин', 'Instagram']);
    expect(posted()).toEqual([]);

    await user.click(within(dialog).getByRole('button', { name: /Instagram/ }));
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(posted()[0]).toMatchObject({ salesChannelId: 'instagram', salesChannelName: 'Instagram', quickWorkflow: true });
    // The next receipt asks again.
    await waitFor(() => expect(cart.getState().details.salesChannelId).toBeNull());
  });

  it('closing the question sends nothing and keeps the receipt', async () => {
    const { posted, user, cart } = await payInCash('quick');
    const dialog = await screen.findByRole('dialog', { name: 'Закрытие чека' });
    await user.click(within(dialog).getByRole('button', { name: 'Отмена' }));
    await screen.findByText('Выберите канал продаж перед проведением чека.');
    expect(posted()).toEqual([]);
    expect(cart.getState().items).toHaveLength(1);
  });

  it('outside the quick workflow nothing is asked and the sale says so', async () => {
    const { posted } = await payInCash('standard');
    await waitFor(() => expect(posted()).toHaveLength(1));
    expect(screen.queryByRole('dialog', { name: 'Закрытие чека' })).toBeNull();
    expect(posted()[0]).toMatchObject({ quickWorkflow: false });
    expect(posted()[0]).not.toHaveProperty('salesChannelId');
  });
});
