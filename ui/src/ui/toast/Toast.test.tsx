import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Button } from '../button/Button';
import { ToastProvider, useToast, type ToastApi } from './ToastProvider';
import { MAX_VISIBLE_TOASTS } from './toastStore';

function Raise({ tone, message }: { tone: keyof Omit<ToastApi, 'dismiss' | 'showToast'>; message: string }) {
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
    ['success', 'status', 'Продажа сохранена', 2800],
    ['warning', 'status', 'Нет связи с сервером', 4200],
    ['info', 'status', 'Смена уже открыта', 4200],
    ['error', 'alert', 'Принтер недоступен', 6500],
  ] as const)('a %s toast is announced as %s and leaves after its time', (tone, role, message, durationMs) => {
    setup({ tone, message });
    click(message);

    const region = screen.getByRole('region', { name: 'Уведомления' });
    const toast = screen.getByRole(role);
    expect(region).toContainElement(toast);
    expect(toast).toHaveTextContent(message);
    expect(toast).toHaveClass(`toast--${tone}`);

    act(() => {
      vi.advanceTimersByTime(durationMs - 1);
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

  it(`keeps the newest ${MAX_VISIBLE_TOASTS} when more arrive at once, newest on top`, () => {
    const messages = Array.from({ length: MAX_VISIBLE_TOASTS + 2 }, (_, i) => `Продажа ${i + 1} сохранена`);
    setup(...messages.map((message) => ({ tone: 'success' as const, message })));
    for (const message of messages) {
      click(message);
    }
    expect(screen.getAllByRole('status').map((toast) => toast.textContent)).toEqual([
      'Продажа 6 сохранена',
      'Продажа 5 сохранена',
      'Продажа 4 сохранена',
      'Продажа 3 сохранена',
    ]);
  });

  it('shows a step outcome as its title over its description, or the title alone', () => {
    function Outcome() {
      const toast = useToast();
      return (
        <>
          <Button onPress={() => toast.showToast({ type: 'warning', title: 'Закрытие отменено', description: 'Повторите действие.', durationMs: 1000 })}>С описанием</Button>
          <Button onPress={() => toast.showToast({ type: 'info', title: 'Синхронизация запущена' })}>Без описания</Button>
        </>
      );
    }
    render(
      <ToastProvider>
        <Outcome />
      </ToastProvider>,
    );
    click('С описанием');
    click('Без описания');
    const [newest, older] = screen.getAllByRole('status');
    expect(newest).toHaveClass('toast--info');
    expect(newest?.querySelector('.toast__title')).toBeNull();
    expect(newest).toHaveTextContent('Синхронизация запущена');
    expect(older?.querySelector('.toast__title')).toHaveTextContent('Закрытие отменено');
    expect(older?.querySelector('.toast__message')).toHaveTextContent('Повторите действие.');
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(screen.getAllByRole('status')).toEqual([newest]);
  });

  it('cannot be raised without the provider', () => {
    function Lonely() {
      useToast();
      return null;
    }
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Lonely />)).toThrow('ToastProvider is not mounted');
  });
});
