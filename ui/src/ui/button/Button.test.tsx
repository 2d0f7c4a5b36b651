import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, renderUi } from '../../test/render';
import { Button } from './Button';

describe('Button', () => {
  it('runs its action once while it is pending, and again after it settles', async () => {
    const payment = deferred();
    const pay = vi.fn(() => payment.promise);
    const { user } = renderUi(
      <Button variant="primary" onPress={pay}>
        Оплатить
      </Button>,
    );
    const button = screen.getByRole('button', { name: 'Оплатить' });

    await user.click(button);
    await user.click(button);
    expect(pay).toHaveBeenCalledTimes(1);
    expect(button).toHaveAttribute('aria-busy', 'true');
    expect(button.querySelector('.spinner')).not.toBeNull();

    await act(async () => payment.resolve());
    expect(button).not.toHaveAttribute('aria-busy');
    expect(button.querySelector('.spinner')).toBeNull();

    await user.click(button);
    expect(pay).toHaveBeenCalledTimes(2);
  });

  it('ignores a second tap that lands before React re-renders', async () => {
    const pay = vi.fn(() => new Promise(() => {}));
    renderUi(<Button onPress={pay}>Оплатить</Button>);
    const button = screen.getByRole('button', { name: 'Оплатить' });

    // Both clicks are dispatched in one task, with no render between them.
    act(() => {
      fireEvent.click(button);
      fireEvent.click(button);
    });
    expect(pay).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(button).toHaveAttribute('aria-busy', 'true'));
  });

  it('unlocks after a failure and shows its message as an error toast', async () => {
    const print = vi.fn().mockRejectedValueOnce(new Error('Принтер не отвечает')).mockResolvedValue(undefined);
    const { user } = renderUi(<Button onPress={print}>Печать</Button>);
    const button = screen.getByRole('button', { name: 'Печать' });

    await user.click(button);
    expect(await screen.findByRole('alert')).toHaveTextContent('Принтер не отвечает');
    expect(button).not.toHaveAttribute('aria-busy');

    await user.click(button);
    expect(print).toHaveBeenCalledTimes(2);
  });

  it('reports an action that throws before it returns like one that rejects', async () => {
    const { user } = renderUi(
      <Button
        onPress={() => {
          throw new Error('Сначала откройте смену');
        }}
      >
        Продать
      </Button>,
    );
    await user.click(screen.getByRole('button', { name: 'Продать' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Сначала откройте смену');
  });

  it('hands a failure to onError instead of a toast when given one', async () => {
    const failure = new Error('Смена закрыта');
    const onError = vi.fn();
    const { user } = renderUi(
      <Button onPress={() => Promise.reject(failure)} onError={onError}>
        Продать
      </Button>,
    );

    await user.click(screen.getByRole('button', { name: 'Продать' }));
    await waitFor(() => expect(onError).toHaveBeenCalledWith(failure));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('does nothing while disabled', async () => {
    const action = vi.fn();
    const { user } = renderUi(
      <Button onPress={action} disabled>
        Оплатить
      </Button>,
    );
    await user.click(screen.getByRole('button', { name: 'Оплатить' }));
    expect(action).not.toHaveBeenCalled();
  });
});
