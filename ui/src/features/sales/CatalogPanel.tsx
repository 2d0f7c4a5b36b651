import { Search } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Category } from '../../domain/catalog/category';
import type { Product } from '../../domain/catalog/product';
import { isBouquetLine } from '../../domain/cart/cartLine';
import { useCart, useReceiptPriceList, useReceiptPriceListController } from '../../core/selling';
import { Button, ChoiceChip, EmptyState } from '../../ui';
import { ALL_CATEGORIES, filterCatalog } from './catalogFilter';
import { useCatalogView } from './catalogView';
import { CatalogViewToggle } from './CatalogViewToggle';
import { ProductTile } from './ProductTile';

// Cards are put on the page a screenful at a time as the list is scrolled, so a catalog of
// thousands opens as fast as one of a hundred.
const PAGE = 120;

export interface CatalogPanelProps {
  products: readonly Product[];
  categories: readonly Category[];
  loading: boolean;
  failed: boolean;
  onRetry: () => void;
  onTap: (product: Product) => void;
}

export function CatalogPanel({ products, categories, loading, failed, onRetry, onTap }: CatalogPanelProps) {
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const [shown, setShown] = useState(PAGE);
  const sentinel = useRef<HTMLLIElement>(null);
  const [view, setView] = useCatalogView();
  const gridClass = `catalog__grid catalog__grid--${view}`;
  const items = useCart((state) => state.items);
  // The receipt's price list shows on every card on the page, asked for as cards appear.
  const listPrices = useReceiptPriceList((state) => state.prices);
  const listId = useReceiptPriceList((state) => state.priceListId);
  const listApplying = useReceiptPriceList((state) => state.applying);
  const priceList = useReceiptPriceListController();

  const inReceipt = useMemo(() => {
    const map = new Map<string, number>();
    for (const line of items) {
      if (!isBouquetLine(line) && line.productId) {
        map.set(line.productId, (map.get(line.productId) ?? 0) + line.qty);
      }
    }
    return map;
  }, [items]);

  const found = useMemo(() => filterCatalog(products, query, category), [products, query, category]);
  const chips = useMemo(() => {
    const named = categories.filter((entry) => entry.parentId === null && entry.name !== '');
    const list = named.length > 0 ? named.map((entry) => entry.name) : [...new Set(products.map((product) => product.category).filter(Boolean))];
    return [ALL_CATEGORIES, ...list];
  }, [categories, products]);

  const onPage = useMemo(() => found.slice(0, shown), [found, shown]);
  useEffect(() => {
    if (listId !== null && !listApplying) {
      void priceList.resolveCatalog(onPage.map((product) => product.id));
    }
  }, [priceList, listId, listApplying, onPage]);

  useEffect(() => {
    const target = sentinel.current;
    if (!target || typeof IntersectionObserver === 'undefined') {
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) {
        setShown((count) => count + PAGE);
      }
    }, { rootMargin: '400px' });
    observer.observe(target);
    return () => observer.disconnect();
  }, [found.length, shown]);

  return (
    <section className="catalog" aria-label="Каталог">
      <div className="catalog__toolbar">
        <div className="catalog__search-row">
          <label className="search-field">
            <Search aria-hidden="true" size={20} />
            <input
              type="search"
              value={query}
              placeholder="Поиск по названию, артикулу или штрихкоду"
              aria-label="Поиск товара"
              onChange={(event) => {
                setQuery(event.target.value);
                setShown(PAGE);
              }}
            />
          </label>
          <CatalogViewToggle view={view} onChange={setView} />
        </div>
        <div className="catalog__chips" role="tablist" aria-label="Категории">
          {chips.map((name) => (
            <ChoiceChip
              key={name}
              role="tab"
              active={name === category}
              onSelect={() => {
                setCategory(name);
                setShown(PAGE);
              }}
            >
              {name}
            </ChoiceChip>
          ))}
        </div>
      </div>
      {loading ? (
        <ul className={gridClass} aria-busy="true" aria-label="Загрузка каталога">
          {Array.from({ length: 12 }, (_, index) => (
            <li key={index} className="product-tile__item">
              <span className="product-tile product-tile--skeleton" />
            </li>
          ))}
        </ul>
      ) : failed ? (
        <div className="catalog__empty">
          <EmptyState title="Каталог не загрузился" action={<Button onPress={onRetry}>Повторить</Button>}>
            Проверьте соединение с сервером и повторите.
          </EmptyState>
        </div>
      ) : found.length === 0 ? (
        <div className="catalog__empty">
          <EmptyState title="Ничего не найдено">Измените запрос или выберите другую категорию.</EmptyState>
        </div>
      ) : (
        <ul className={gridClass} aria-label="Товары">
          {onPage.map((product) => (
            <ProductTile key={product.id} product={product} listPrice={listPrices.get(product.id)} inReceipt={inReceipt.get(product.id) ?? 0} onTap={onTap} />
          ))}
          {shown < found.length && <li ref={sentinel} className="catalog__more" aria-hidden="true" />}
        </ul>
      )}
    </section>
  );
}
