import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Button } from '../button/Button';
import { ToastProvider, useToast, type ToastApi } from './ToastProvider';
import { MAX_VISIBLE_TOASTS, TOAST_DURATION_MS } from './toastStore';

function Raise({ tone, message }: { tone: keyof Omit<ToastApi, 'dismiss'>; message: string }) {
  const toast = useToast();
  return <Button onPress={() => toast[tone](message)}>{message}</Button>;
}

function setup(...toasts: Array<Parameters<typeof Raise>[0]>) {
  render(
    <ToastProvider>
      {toasts.map((t) => (
        <Raise key={t.message} {...t} />
      ))}
    </ToastProvider>,
  );
}

// Clicks without user-event, whose own waiting does not mix with fake timers.
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

describe('toasts', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['success', 'status', 'Продажа сохранена'],
    ['warning', 'status', 'Нет связи с сервером'],
    ['error', 'alert', 'Принтер недоступен'],
  ] as const)('a %s toast is announced as %s and leaves after its time', (tone, role, message) => {
    setup({ tone, message });
    click(message);

    const region = screen.getByRole('region', { name: 'Уведомления' });
    const toast = screen.getByRole(role);
    expect(region).toContainElement(toast);
    expect(toast).toHaveTextContent(message);
    expect(toast).toHaveClass(`toast--${tone}`);

    act(() => {
      vi.advanceTimersByTime(TOAST_DURATION_MS[tone] - 1);
    });
    expect(screen.queryByRole(role)).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.queryByRole(role)).toBeNull();
  });

  it('shows a title above the message and keeps a duration given by the caller', () => {
    function Titled() {
      const toast = useToast();
      return <Button onPress={() => toast.error('PIN верный, но сотрудник не назначен на филиал этой кассы.', { title: 'Нет доступа к филиалу', durationMs: 5000 })}>PIN</Button>;
    }
    render(
      <ToastProvider>
        <Titled />
      </ToastProvider>,
    );
    click('PIN');
    expect(screen.getByRole('alert')).toHaveTextContent('Нет доступа к филиалуPIN верный');
    act(() => {
      vi.advanceTimersByTime(5000);
    });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('runs its action once and closes when the action is pressed', () => {
    const onPress = vi.fn();
    function Undoable() {
      const toast = useToast();
      return <Button onPress={() => toast.success('Роза', { title: 'Позиция удалена', action: { label: 'Вернуть', onPress } })}>Удалить</Button>;
    }
    render(
      <ToastProvider>
        <Undoable />
      </ToastProvider>,
    );
    click('Удалить');
    expect(screen.getByRole('status')).toHaveTextContent('Позиция удаленаРоза');
    click('Вернуть');
    expect(onPress).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('closes on its close button', () => {
    setup({ tone: 'error', message: 'Принтер недоступен' });
    click('Принтер недоступен');
    click('Закрыть уведомление');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it(`keeps the newest ${MAX_VISIBLE_TOASTS} when more arrive at once`, () => {
    const messages = Array.from({ length: MAX_VISIBLE_TOASTS + 2 }, (_, i) => `Продажа ${i + 1} сохранена`);
    setup(...messages.map((message) => ({ tone: 'success' as const, message })));
    for (const message of messages) {
      click(message);
    }
    expect(screen.getAllByRole('status').map((toast) => toast.textContent)).toEqual(
      messages.slice(-MAX_VISIBLE_TOASTS),
    );
  });
});
