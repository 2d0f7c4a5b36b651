import { ChevronRight, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import './choice.css';

export interface Choice {
  id: string;
  title: string;
  subtitle?: string;
  badge?: ReactNode;
}

export interface ChoiceListProps {
  items: readonly Choice[];
  onChoose: (id: string) => void;
  icon?: LucideIcon;
  disabled?: boolean;
  label: string;
}

// A list of large rows to pick one from: branches, registers.
export function ChoiceList({ items, onChoose, icon: Icon, disabled = false, label }: ChoiceListProps) {
  return (
    <ul className="choice-list" aria-label={label}>
      {items.map((item) => (
        <li key={item.id}>
          <button type="button" className="choice" disabled={disabled} onClick={() => onChoose(item.id)}>
            {Icon && (
              <span className="choice__icon" aria-hidden="true">
                <Icon size={22} />
              </span>
            )}
            <span className="choice__text">
              <span className="choice__title">{item.title}</span>
              {item.subtitle && <span className="choice__subtitle">{item.subtitle}</span>}
            </span>
            {item.badge && <span className="choice__badge">{item.badge}</span>}
            <ChevronRight className="choice__chevron" aria-hidden="true" size={20} />
          </button>
        </li>
      ))}
    </ul>
  );
}

export interface EmptyStateProps {
  icon?: LucideIcon;
  title: string;
  children: ReactNode;
  action?: ReactNode;
}

// What an empty list says, and what to do next.
export function EmptyState({ icon: Icon, title, children, action }: EmptyStateProps) {
  return (
    <div className="empty-state" role="status">
      {Icon && <Icon className="empty-state__icon" aria-hidden="true" size={32} />}
      <p className="empty-state__title">{title}</p>
      <p className="empty-state__text">{children}</p>
      {action && <div className="empty-state__action">{action}</div>}
    </div>
  );
}
