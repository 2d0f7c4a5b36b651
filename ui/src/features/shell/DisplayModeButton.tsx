import { Maximize2, Minimize2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useHostAdapter } from '../../core/host';
import { INITIAL_DISPLAY_MODE, readDisplayMode, toggleDisplayMode } from '../../core/host/displayMode';
import type { WindowDisplayMode } from '../../core/host/commands/window';

// Kiosk or windowed: the host's window, from the top bar. Absent in a browser.
export function DisplayModeButton() {
  const host = useHostAdapter();
  const [mode, setMode] = useState<WindowDisplayMode>(INITIAL_DISPLAY_MODE);
  useEffect(() => {
    if (!host) return;
    let alive = true;
    readDisplayMode(host)
      .then((read) => alive && read && setMode(read))
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [host]);
  if (!host) return null;
  const label = mode === 'fullscreen' ? 'Оконный режим' : 'Полноэкранный режим';
  return (
    <button
      type="button"
      className="shell-icon-button"
      title={label}
      aria-label={label}
      data-testid="display-mode"
      data-mode={mode}
      onClick={() => void toggleDisplayMode(host, mode).then(setMode, () => undefined)}
    >
      {mode === 'fullscreen' ? <Minimize2 size={20} aria-hidden="true" /> : <Maximize2 size={20} aria-hidden="true" />}
    </button>
  );
}
