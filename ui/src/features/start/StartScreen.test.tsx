import { screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { fakeHostAdapter, renderScreen } from '../../test/render';
import { StartScreen } from './StartScreen';

const healthAnswer = (body: unknown) =>
  vi.fn(async () => new Response(JSON.stringify(body), { headers: { 'content-type': 'application/json' } }));

describe('StartScreen', () => {
  it('inside the host shows the desktop runtime and does not probe the backend itself', () => {
    const fetchSpy = healthAnswer({ ok: true });
    vi.stubGlobal('fetch', fetchSpy);
    renderScreen(<StartScreen />, { hostAdapter: fakeHostAdapter().adapter });

    expect(screen.getByTestId('runtime-kind')).toHaveAttribute('data-runtime-kind', 'desktop');
    expect(screen.queryByTestId('backend-health')).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it.each([
    ['online', { ok: true }, 'Онлайн'],
    ['offline', { ok: false }, 'Оффлайн'],
  ])('in a browser shows the backend %s', async (health, body, label) => {
    const fetchSpy = healthAnswer(body);
    vi.stubGlobal('fetch', fetchSpy);
    renderScreen(<StartScreen />);

    expect(screen.getByTestId('runtime-kind')).toHaveAttribute('data-runtime-kind', 'browser');
    expect(screen.getByTestId('backend-health')).toHaveTextContent('Проверяем…');
    expect(await screen.findByText(label)).toHaveAttribute('data-health', health);
    expect(fetchSpy).toHaveBeenCalledWith('/api/health', expect.objectContaining({ method: 'GET' }));
  });
});
