import { screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_CURRENCY_CONFIG } from '../../domain/money/currency';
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
