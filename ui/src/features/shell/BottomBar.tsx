import { NavLink } from 'react-router';
import type { RouteEntry } from '../../core/shell/routeRules';
import { navIcon } from './navIcons';

// A narrow desktop window's quick navigation; the stylesheet shows it only at 767 px or less.
export function BottomBar({ items, onNavigate }: { items: RouteEntry[]; onNavigate: () => void }) {
  if (items.length === 0) return null;
  return (
    <nav className="shell-bottom-bar" data-testid="bottom-bar" aria-label="Быстрая навигация">
      {items.map((item) => {
        const Icon = navIcon(item.path);
        return (
          <NavLink
            key={item.path}
            to={item.path}
            className={({ isActive }) => `shell-bottom-bar__item${isActive ? ' shell-bottom-bar__item--active' : ''}`}
            onClick={onNavigate}
          >
            <Icon size={20} aria-hidden="true" />
            <span>{item.label}</span>
          </NavLink>
        );
      })}
    </nav>
  );
}
