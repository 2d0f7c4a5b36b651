import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { NumericKeypad } from './NumericKeypad';

function Amount({
  decimals = 0,
  maxLength = 6,
  onChange = () => {},
  initial = '',
}: {
  decimals?: number;
  maxLength?: number;
  onChange?: (value: string) => void;
  initial?: string;
}) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <output data-testid="value">{value}</output>
      <button type="button" onClick={() => setValue('22401')}>
        Подставить итог
      </button>
      <NumericKeypad
        label="Сумма"
        value={value}
        decimals={decimals}
        maxLength={maxLength}
        onChange={(next) => {
          onChange(next);
          setValue(next);
        }}
      />
    </>
  );
}

const key = (name: string) => screen.getByRole('button', { name });

describe('NumericKeypad', () => {
  it('types digits, erases and clears', async () => {
    const user = userEvent.setup();
    render(<Amount />);
    for (const digit of ['1', '5', '0', '0']) {
      await user.click(key(digit));
    }
    expect(screen.getByTestId('value')).toHaveTextContent('1500');
    await user.click(key('Стереть'));
    expect(screen.getByTestId('value')).toHaveTextContent('150');
    await user.click(key('Очистить'));
    expect(screen.getByTestId('value')).toBeEmptyDOMElement();
  });

  it('shows the comma key only with decimals, and honours the length limit', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    const { unmount } = render(<Amount onChange={onChange} maxLength={2} />);
    expect(screen.queryByRole('button', { name: 'Запятая' })).toBeNull();
    for (const digit of ['4', '2', '7']) {
      await user.click(key(digit));
    }
    expect(screen.getByTestId('value')).toHaveTextContent('42');
    // The refused digit is not reported as a change.
    expect(onChange).toHaveBeenCalledTimes(2);
    unmount();

    render(<Amount decimals={3} />);
    await user.click(key('Запятая'));
    await user.click(key('5'));
    expect(screen.getByTestId('value')).toHaveTextContent('0.5');
  });

  it('takes a physical keyboard while it has focus', async () => {
    const user = userEvent.setup();
    render(<Amount decimals={2} />);
    await user.click(key('1'));
    await user.keyboard('2,5{Backspace}7');
    expect(screen.getByTestId('value')).toHaveTextContent('12.7');
    await user.keyboard('{Escape}');
    expect(screen.getByTestId('value')).toBeEmptyDOMElement();
  });

  it('types over a value the screen put there, and again after the screen replaces it', async () => {
    const user = userEvent.setup();
    render(<Amount initial="1" decimals={3} />);
    await user.click(key('3'));
    await user.click(key('5'));
    expect(screen.getByTestId('value')).toHaveTextContent(/^35$/);
    await user.click(key('Подставить итог'));
    await user.click(key('Запятая'));
    await user.click(key('5'));
    expect(screen.getByTestId('value')).toHaveTextContent(/^0.5$/);
    await user.click(key('Подставить итог'));
    await user.click(key('Стереть'));
    await user.click(key('7'));
    expect(screen.getByTestId('value')).toHaveTextContent(/^22407$/);
  });

  it('is one labelled group of keys', () => {
    render(<Amount />);
    const group = screen.getByRole('group', { name: 'Сумма' });
    expect(group.querySelectorAll('.keypad__key')).toHaveLength(12);
  });
});
