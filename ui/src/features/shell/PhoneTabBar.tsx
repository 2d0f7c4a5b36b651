import { NavLink } from 'react-router';
import type { RouteEntry } from '../../core/shell/routeRules';
import { navIcon } from './navIcons';
import { useConnection } from './useConnection';
import { useFullSync } from './useFullSync';

// A phone's thumb-reach navigation: the first permitted screens and, always in sight, the
// connection with the count of operations still to send.
export const PHONE_TABS = 4;

export function PhoneTabBar({ items }: { items: RouteEntry[] }) {
  return (
    <nav className="shell-tab-bar" data-testid="phone-tab-bar" aria-label="Разделы">
      {items.slice(0, PHONE_TABS).map((item) => {
        const Icon = navIcon(item.path);
        return (
          <NavLink key={item.path} to={item.path} className={({ isActive }) => `shell-tab${isActive ? ' shell-tab--active' : ''}`}>
            <Icon size={22} aria-hidden="true" />
            <span className="shell-tab__label">{item.label}</span>
          </NavLink>
        );
      })}
      <ConnectionTab />
    </nav>
  );
}

function ConnectionTab() {
  const { online, title, tone, syncing, waiting, Icon } = useConnection();
  const fullSync = useFullSync();
  return (
    <button
      type="button"
      className={`shell-tab shell-tab--${tone}`}
      title={title}
      aria-label={title}
      data-testid="phone-connection"
      data-online={online ? 'true' : 'false'}
      onClick={() => void fullSync()}
    >
      <span className="shell-tab__icon">
        <Icon size={22} aria-hidden="true" className={syncing ? 'shell-spin' : undefined} />
        {waiting > 0 && (
          <span className="shell-tab__badge tabular" data-testid="phone-queue">
            {waiting}
          </span>
        )}
      </span>
      <span className="shell-tab__label">{online ? 'Онлайн' : 'Оффлайн'}</span>
    </button>
  );
}
