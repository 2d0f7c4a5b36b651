import { LayoutGrid, List } from 'lucide-react';
import type { CatalogView } from './catalogView';

const VIEWS = [
  { view: 'grid', label: 'Плитка', Icon: LayoutGrid },
  { view: 'list', label: 'Список', Icon: List },
] as const;

export function CatalogViewToggle({ view, onChange }: { view: CatalogView; onChange: (view: CatalogView) => void }) {
  return (
    <div className="catalog-view" role="radiogroup" aria-label="Вид каталога">
      {VIEWS.map(({ view: option, label, Icon }) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={view === option}
          aria-label={label}
          title={label}
          className={view === option ? 'catalog-view__option catalog-view__option--active' : 'catalog-view__option'}
          onClick={() => onChange(option)}
        >
          <Icon aria-hidden="true" size={20} />
        </button>
      ))}
    </div>
  );
}
