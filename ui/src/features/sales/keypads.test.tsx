import { screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { describe, expect, it } from 'vitest';
import { createApprovalGate } from '../../core/approval/approvalGate';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { addProduct, setDiscount } from '../../domain/cart/cart';
import { workspaceScope } from '../../domain/cart/cartWorkspace';
import { productFixture } from '../../domain/cart/testing';
import { fixedIdSource } from '../../domain/shared/ids';
import { demoSession } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { LineEditorDialog } from './LineEditorDialog';
import { QuantityDialog } from './QuantityDialog';
import { ReceiptDiscountDialog } from './ReceiptDiscountDialog';
import { SalePriceDialog } from './SalePriceDialog';

const OWNER = { id: '11', name: 'Малика', roleKey: 'owner', permissions: {} };
const RIBBON = productFixture({ id: 7, name: 'Лента', unit: 'м', price: 11_000, stock: 100 });
const ids = fixedIdSource(Date.parse('2026-12-15T09:00:00Z'), { uuids: true });

// One ribbon at 11 000 in the cart of a signed-in owner, with a receipt discount of 500.
function withCart(dialog: (core: ReturnType<typeof testCore>) => ReactElement) {
  const core = testCore();
  const login = workingLoginFrom(normalizeSession(demoSession({ user: OWNER })));
  if (!login) throw new Error('demo session did not map');
  core.auth.getState().setSession(login);
  core.approval.set(createApprovalGate(login.user, '3', core.approvalApi));
  const cart = core.selling.cart;
  cart.getState().setPersistenceScope(workspaceScope('2', '3'));
  cart.getState().attempt((state) => addProduct(state, RIBBON, {}, ids));
  cart.getState().apply((state) => setDiscount(state, 500));
  return renderScreen(dialog(core), { core });
}

const noop = () => {};
const rights = { canChangePrice: true, canApplyDiscount: true, canChangeQuantity: true };
const lineEditor = (field?: string) => ({
  open: () =>
    withCart((core) => {
      const line = core.selling.cart.getState().items[0];
      if (!line) throw new Error('no line');
      return <LineEditorDialog line={line} product={RIBBON} branchAllowsNegativeStock={false} rights={rights} onRemove={async () => false} onClose={noop} />;
    }),
  field,
});

// Each keypad at the counter, the value it opens with, and where the typed value shows.
const KEYPADS: [string, { open: () => ReturnType<typeof renderScreen>; field?: string }, string, string, () => HTMLElement][] = [
  ['the measured product quantity', { open: () => withCart(() => <QuantityDialog product={RIBBON} onAdd={noop} onClose={noop} />) }, 'Количество', '1', () => screen.getByRole('status', { name: 'Количество' })],
  ['the line editor quantity', lineEditor(), 'Количество', '1', () => screen.getByRole('radio', { name: /Количество/ })],
  ['the line editor price', lineEditor('Цена'), 'Цена', '11 000', () => screen.getByRole('radio', { name: /Цена/ })],
  ['the receipt discount', { open: () => withCart(() => <ReceiptDiscountDialog onClose={noop} />) }, 'Скидка', '500', () => screen.getByRole('status', { name: 'Скидка' })],
  ['the sale price', { open: () => withCart(() => <SalePriceDialog rights={rights} onClose={noop} />) }, 'Цена продажи', '10 500', () => screen.getByRole('status', { name: 'Цена продажи' })],
];

describe('keypads at the counter', { timeout: 20_000 }, () => {
  it.each(KEYPADS)('%s: the first key replaces the value shown, the next ones append', async (_name, dialog, pad, opening, shown) => {
    const { user } = dialog.open();
    if (dialog.field) {
      await user.click(screen.getByRole('radio', { name: new RegExp(dialog.field) }));
    }
    expect(shown()).toHaveTextContent(opening);
    const keys = within(screen.getByRole('group', { name: pad }));
    await user.click(keys.getByRole('button', { name: '3' }));
    expect(shown()).toHaveTextContent(/(^|\D)3(\D|$)/);
    await user.click(keys.getByRole('button', { name: '2' }));
    expect(shown()).toHaveTextContent(/(^|\D)32(\D|$)/);
  });

  it('a field of the line editor is typed over again after switching away and back', async () => {
    const { user } = lineEditor().open();
    const quantity = () => screen.getByRole('radio', { name: /Количество/ });
    await user.click(within(screen.getByRole('group', { name: 'Количество' })).getByRole('button', { name: '4' }));
    await user.click(screen.getByRole('radio', { name: /Цена/ }));
    await user.click(within(screen.getByRole('group', { name: 'Цена' })).getByRole('button', { name: '9' }));
    expect(screen.getByRole('radio', { name: /Цена/ })).toHaveTextContent('9 сум');
    await user.click(quantity());
    await user.click(within(screen.getByRole('group', { name: 'Количество' })).getByRole('button', { name: '2' }));
    expect(quantity()).toHaveTextContent(/^Количество2$/);
  });
});
