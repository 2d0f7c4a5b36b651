import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { describe, expect, it } from 'vitest';
import { TopbarActionsProvider, useTopbarState } from './TopbarSlots';

function OverlayCount() {
  return <output>{useTopbarState().overlayCount}</output>;
}

// A modal as the dialogs put it: a portal on the body, with the modal deep inside it.
function PortalModal() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen((shown) => !shown)}>
        toggle
      </button>
      {open &&
        createPortal(
          <div className="dialog-backdrop">
            <div role="dialog" aria-modal="true" />
          </div>,
          document.body,
        )}
    </>
  );
}

describe('overlay count', () => {
  it('counts a modal portal on the body while it is open', async () => {
    render(
      <TopbarActionsProvider>
        <OverlayCount />
        <PortalModal />
      </TopbarActionsProvider>,
    );
    expect(screen.getByRole('status')).toHaveTextContent('0');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'toggle' })));
    expect(screen.getByRole('status')).toHaveTextContent('1');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'toggle' })));
    expect(screen.getByRole('status')).toHaveTextContent('0');
  });
});
