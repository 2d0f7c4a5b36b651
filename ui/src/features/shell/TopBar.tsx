import { Menu as MenuIcon } from 'lucide-react';
import { useTopbarState } from '../../core/shell/TopbarSlots';
import { ConnectionButton } from './ConnectionButton';
import { DisplayModeButton } from './DisplayModeButton';
import { useBackendRecheck } from './useBackendRecheck';

export interface TopBarProps {
  sidebarCollapsed: boolean;
  onOpenMenu: () => void;
  // Shown when the screen puts nothing of its own there: where this till works.
  place: string;
}

export function TopBar({ sidebarCollapsed, onOpenMenu, place }: TopBarProps) {
  const { leading, leadingRender, actions, hidden } = useTopbarState();
  useBackendRecheck();
  if (hidden) return null;
  return (
    <header className="shell-topbar" data-testid="topbar">
      {sidebarCollapsed && (
        <button type="button" className="shell-icon-button" aria-label="Открыть меню" title="Открыть меню" onClick={onOpenMenu}>
          <MenuIcon size={22} aria-hidden="true" />
        </button>
      )}
      <div className="shell-topbar__leading">
        {leadingRender ? leadingRender() : (leading ?? <span className="shell-topbar__place" data-testid="shell-place">{place}</span>)}
      </div>
      <div className="shell-topbar__actions">
        {actions}
        <ConnectionButton />
        <DisplayModeButton />
      </div>
    </header>
  );
}
