import { Moon } from 'lucide-react';
import { useClientCore, useSettings } from '../../core';

// Light or dark for this till; the choice is a device setting, so it outlives a reload.
export function ThemeToggle() {
  const core = useClientCore();
  const dark = useSettings((state) => state.theme === 'dark');
  return (
    <button
      type="button"
      role="switch"
      aria-checked={dark}
      className="shell-footer-button"
      data-testid="theme-toggle"
      onClick={() => core.settings.getState().setSettings({ theme: dark ? 'light' : 'dark' })}
    >
      <Moon size={20} aria-hidden="true" />
      <span className="shell-footer-button__label">Тёмная тема</span>
      <span className={`shell-switch${dark ? ' shell-switch--on' : ''}`} aria-hidden="true" />
    </button>
  );
}
