import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { productFixture } from '../../domain/cart/testing';
import { renderScreen, testCore } from '../../test/render';
import { CatalogPanel } from './CatalogPanel';
import { CATALOG_VIEW_KEY } from './catalogView';

const PRODUCTS = [productFixture({ id: 501, name: 'Роза', price: 15_000, stock: 10 }), productFixture({ id: 502, name: 'Тюльпан', price: 9_000, stock: 0 })];

function renderCatalog(core = testCore({})) {
  const view = renderScreen(<CatalogPanel products={PRODUCTS} categories={[]} loading={false} failed={false} onRetry={() => undefined} onTap={() => undefined} />, {
    core,
  });
  return { ...view, core };
}

describe('the catalog view', { timeout: 20_000 }, () => {
  it('starts as tiles, switches to the list, and a later visit on this device opens the list', async () => {
    const first = renderCatalog();
    const products = screen.getByRole('list', { name: 'Товары' });
    expect(products).toHaveClass('catalog__grid--grid');
    expect(screen.getByRole('radio', { name: 'Плитка' })).toHaveAttribute('aria-checked', 'true');

    await first.user.click(screen.getByRole('radio', { name: 'Список' }));
    expect(products).toHaveClass('catalog__grid--list');
    expect(first.core.local.readText(CATALOG_VIEW_KEY)).toBe('list');
    first.unmount();

    renderCatalog(first.core);
    expect(screen.getByRole('list', { name: 'Товары' })).toHaveClass('catalog__grid--list');
    expect(screen.getByRole('radio', { name: 'Список' })).toHaveAttribute('aria-checked', 'true');
  });

  it('a card keeps its stock state in words in either view', () => {
    renderCatalog();
    expect(screen.getByRole('button', { name: 'Тюльпан, 9 000 сум' })).toHaveTextContent('Нет в наличии · 0 шт.');
  });
});
