import { act, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, renderUi } from '../../test/render';
import { Button } from '../button/Button';
import { ConfirmDialog } from './ConfirmDialog';
import { Dialog } from './Dialog';

function DialogOpener({ onClose = () => {} }: { onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button onPress={() => setOpen(true)}>Сведения</Button>
      <Dialog
        open={open}
        title="Смена открыта"
        onClose={() => {
          onClose();
          setOpen(false);
        }}
        actions={
          <>
            <Button onPress={() => setOpen(false)}>Закрыть</Button>
            <Button variant="primary">Понятно</Button>
          </>
        }
      >
        Касса 1
      </Dialog>
    </>
  );
}

describe('Dialog', () => {
  it('takes focus, keeps Tab inside and gives focus back when it closes', async () => {
    const { user } = renderUi(<DialogOpener />);
    const opener = screen.getByRole('button', { name: 'Сведения' });
    await user.click(opener);

    const dialog = screen.getByRole('dialog', { name: 'Смена открыта' });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    const [close, ok] = [
      screen.getByRole('button', { name: 'Закрыть' }),
      screen.getByRole('button', { name: 'Понятно' }),
    ];
    expect(close).toHaveFocus();
    await user.tab();
    expect(ok).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(ok).toHaveFocus();

    await user.click(close);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it.each([
    ['Escape', async (user: ReturnType<typeof renderUi>['user']) => user.keyboard('{Escape}')],
    ['a tap outside', async (user: ReturnType<typeof renderUi>['user']) => user.click(document.querySelector('.dialog-backdrop')!)],
  ])('closes on %s', async (_name, dismiss) => {
    const onClose = vi.fn();
    const { user } = renderUi(<DialogOpener onClose={onClose} />);
    await user.click(screen.getByRole('button', { name: 'Сведения' }));

    await dismiss(user);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

function renderConfirm(onConfirm: () => unknown) {
  const onClose = vi.fn();
  const view = renderUi(
    <ConfirmDialog
      open
      title="Удалить позицию?"
      confirmLabel="Удалить"
      onConfirm={onConfirm}
      onClose={onClose}
    >
      «Роза Эквадор 60 см» × 5 будет удалена из чека. Сумма чека уменьшится на 150 000 сум.
    </ConfirmDialog>,
  );
  return { ...view, onClose };
}

describe('ConfirmDialog', () => {
  it('names what will happen and starts on Cancel', () => {
    renderConfirm(() => {});
    const dialog = screen.getByRole('alertdialog', { name: 'Удалить позицию?' });
    expect(dialog).toHaveTextContent('Сумма чека уменьшится на 150 000 сум.');
    expect(screen.getByRole('button', { name: 'Отмена' })).toHaveFocus();
  });

  it('runs the action once, cannot be dismissed while it runs, and closes when it is done', async () => {
    const removal = deferred();
    const onConfirm = vi.fn(() => removal.promise);
    const { user, onClose } = renderConfirm(onConfirm);
    const confirm = screen.getByRole('button', { name: 'Удалить' });

    await user.click(confirm);
    await user.click(confirm);
    await user.keyboard('{Escape}');
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'Отмена' })).toBeDisabled();
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => removal.resolve());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stays open and shows why when the action fails', async () => {
    const { user, onClose } = renderConfirm(() => Promise.reject(new Error('Чек уже оплачен')));

    await user.click(screen.getByRole('button', { name: 'Удалить' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Чек уже оплачен');
    expect(onClose).not.toHaveBeenCalled();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Отмена' })).toBeEnabled());
  });
});
