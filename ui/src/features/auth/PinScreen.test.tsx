import { screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createSignInFlow, SignInFlowProvider } from '../../core/auth';
import { normalizeSession, workingLoginFrom } from '../../core/auth/sessionRecord';
import { demoSession, fakeBackend } from '../../test/fakeBackend';
import { renderScreen, testCore } from '../../test/render';
import { PinScreen } from './PinScreen';

async function renderPin() {
  const backend = fakeBackend({
    'POST /pos/auth/pin': { status: 403, body: { error: 'PIN', code: 'INVALID_PIN' } },
    'GET /branches': { body: { branches: [] } },
  });
  const core = testCore({ fetch: backend.fetch });
  await core.vault.write({ token: 'tok-1', session: normalizeSession(demoSession()) });
  const flow = createSignInFlow({ core });
  const notices: string[] = [];
  flow.listen((event) => event.type === 'notice' && notices.push(event.notice.title));
  const session = normalizeSession(demoSession());
  flow.setState({ step: 'pin', session, login: workingLoginFrom(session) });
  const view = renderScreen(
    <SignInFlowProvider flow={flow}>
      <PinScreen />
    </SignInFlowProvider>,
    { core },
  );
  const pinCalls = () => backend.calls.filter((call) => call.path === '/pos/auth/pin');
  return { ...view, core, backend, pinCalls, notices };
}

describe('PIN screen', () => {
  it('"Синхронизация" runs the full sync, not only a session check', async () => {
    const { user, core } = await renderPin();
    const runFullSync = vi.spyOn(core.sync, 'runFullSync').mockResolvedValue({ pending: 0, failed: 0 });
    await user.click(screen.getByRole('button', { name: 'Дополнительные действия' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Синхронизация' }));
    await waitFor(() => expect(runFullSync).toHaveBeenCalledWith(core.clientId));
  });

  it('three digits stay on the screen; the fourth sends the PIN without another tap', async () => {
    const { user, pinCalls, notices } = await renderPin();
    const pad = screen.getByRole('group', { name: 'PIN-код' });
    for (const digit of ['1', '2', '3']) {
      await user.click(within(pad, digit));
    }
    expect(screen.getByRole('img', { name: 'Введено 3 из 4' })).toBeInTheDocument();
    expect(pinCalls()).toEqual([]);

    await user.click(within(pad, '4'));
    await waitFor(() => expect(pinCalls()).toHaveLength(1));
    expect(pinCalls()[0]!.body).toEqual({ pin: '1234', preferredUserId: '11', registerId: '3', branchId: '2' });
    // Refused: the digits are gone and the screen stays.
    await waitFor(() => expect(screen.getByRole('img', { name: 'Введено 0 из 4' })).toBeInTheDocument());
    expect(notices).toEqual(['PIN код неправильный']);
  });

  it('sends a PIN with leading zeros as tapped', async () => {
    const { user, pinCalls } = await renderPin();
    const pad = screen.getByRole('group', { name: 'PIN-код' });
    for (const digit of ['0', '0', '0', '7']) {
      await user.click(within(pad, digit));
    }
    await waitFor(() => expect(pinCalls()).toHaveLength(1));
    expect(pinCalls()[0]!.body).toMatchObject({ pin: '0007' });
  });

  it('takes digits, Backspace and Delete from the keyboard, and names the register and branch', async () => {
    const { user } = await renderPin();
    await user.keyboard('98');
    expect(screen.getByRole('img', { name: 'Введено 2 из 4' })).toBeInTheDocument();
    await user.keyboard('{Backspace}');
    expect(screen.getByRole('img', { name: 'Введено 1 из 4' })).toBeInTheDocument();
    await user.keyboard('{Delete}');
    expect(screen.getByRole('img', { name: 'Введено 0 из 4' })).toBeInTheDocument();
    expect(screen.getByTestId('pin-register')).toHaveTextContent('Касса 1 · K1');
    expect(screen.getByTestId('pin-branch')).toHaveTextContent('Чиланзар');
    expect(screen.getByRole('button', { name: 'Удалить цифру' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Очистить PIN' })).toBeInTheDocument();
  });

  it('in a browser says AnyDesk needs the desktop till', async () => {
    const { user } = await renderPin();
    await user.click(screen.getByRole('button', { name: 'Дополнительные действия' }));
    await user.click(screen.getByRole('menuitem', { name: 'Открыть AnyDesk' }));
    expect(await screen.findByText('AnyDesk доступен только в десктопной версии Verbix POS.')).toBeInTheDocument();
  });
});

function within(pad: HTMLElement, digit: string): HTMLElement {
  const key = [...pad.querySelectorAll('button')].find((button) => button.textContent === digit);
  if (!key) throw new Error('no key ' + digit);
  return key;
}
