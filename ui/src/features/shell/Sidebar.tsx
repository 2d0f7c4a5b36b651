import { Flower2, PanelLeftClose } from 'lucide-react';
import { NavLink } from 'react-router';
import type { RouteEntry } from '../../core/shell/routeRules';
import { roleLabel } from '../../core/auth';
import type { PosUser } from '../../core/auth/sessionRecord';
import { ConnectionButton } from './ConnectionButton';
import { navIcon } from './navIcons';
import { ThemeToggle } from './ThemeToggle';

function initials(name: string): string {
  const parts = name.split(/\s+/).filter(Boolean);
  return (parts.length > 1 ? (parts[0]?.[0] ?? '') + (parts[1]?.[0] ?? '') : name.slice(0, 2)).toUpperCase();
}

export interface SidebarProps {
  items: RouteEntry[];
  user: PosUser | null;
  storeName: string;
  registerName: string;
  phoneBrowser: boolean;
  onNavigate: () => void;
  onCollapse: () => void;
  onSwitchEmployee: () => void;
  onPreload?: (path: string) => void;
}

export function Sidebar(props: SidebarProps) {
  const name = props.user?.name || 'Сотрудник';
  return (
    <nav className="shell-sidebar" aria-label="Разделы кассы" data-testid="sidebar">
      <div className="shell-sidebar__brand">
        <span className="shell-sidebar__logo" aria-hidden="true">
          <Flower2 size={22} />
        </span>
        <span className="shell-sidebar__title">POS desktop</span>
        <button type="button" className="shell-icon-button" aria-label="Свернуть меню" title="Свернуть меню" onClick={props.onCollapse}>
          <PanelLeftClose size={20} aria-hidden="true" />
        </button>
      </div>
      <div className="shell-sidebar__place">
        <span>{props.storeName}</span>
        <span className="shell-muted">{props.registerName}</span>
      </div>
      {props.items.length === 0 && <p className="shell-sidebar__empty">Нет доступных разделов</p>}
      <ul className="shell-sidebar__items">
        {props.items.map((item) => {
          const Icon = navIcon(item.path);
          return (
            <li key={item.path}>
              <NavLink
                to={item.path}
                className={({ isActive }) => `shell-nav-item${isActive ? ' shell-nav-item--active' : ''}`}
                onClick={props.onNavigate}
                onMouseEnter={() => props.onPreload?.(item.path)}
                onFocus={() => props.onPreload?.(item.path)}
              >
                <Icon size={20} aria-hidden="true" />
                <span>{item.label}</span>
              </NavLink>
            </li>
          );
        })}
      </ul>
      <div className="shell-sidebar__footer">
        {props.phoneBrowser && <ConnectionButton />}
        <button type="button" className="shell-user" onClick={props.onSwitchEmployee} title="Сменить сотрудника" data-testid="switch-employee">
          <span className="shell-user__avatar" aria-hidden="true">
            {props.user?.avatarUrl ? <img src={props.user.avatarUrl} alt="" /> : initials(name)}
          </span>
          <span className="shell-user__text">
            <span className="shell-user__name">{name}</span>
            <span className="shell-muted">{roleLabel(props.user)}</span>
          </span>
        </button>
        <ThemeToggle />
      </div>
    </nav>
  );
}
