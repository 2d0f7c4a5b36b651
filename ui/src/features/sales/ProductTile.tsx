import { Flower2 } from 'lucide-react';
import { memo } from 'react';
import type { Product } from '../../domain/catalog/product';
import { CATALOG_STOCK_LABELS, catalogStockState, isCardEnabled, shownQuantity } from '../../domain/catalog/stock';
import { formatQuantity, formatSum } from '../../domain/money/money';

export interface ProductTileProps {
  product: Product;
  // The open receipt's price list price, when a list priced this product.
  listPrice?: number;
  // How much of it the open receipt already holds.
  inReceipt: number;
  onTap: (product: Product) => void;
}

// One catalog card: a square photo, the name, the price and what is left after this receipt.
// The catalog's view lays the same parts out as a photo tile or as a row of the list.
// Memoised: a tap re-renders only the card whose quantity changed.
export const ProductTile = memo(function ProductTile({ product, listPrice, inReceipt, onTap }: ProductTileProps) {
  const price = listPrice ?? product.price;
  const shown = shownQuantity(product, inReceipt);
  const state = catalogStockState(product, shown);
  const enabled = isCardEnabled(product, shown);
  return (
    <li className="product-tile__item">
      <button
        type="button"
        className={`product-tile product-tile--${state}${product.imageUrl ? ' product-tile--photo' : ''}`}
        disabled={!enabled}
        onClick={() => onTap(product)}
        aria-label={`${product.name}, ${formatSum(price)}`}
        title={state === 'unlimited' ? product.name : `${product.name} · ${CATALOG_STOCK_LABELS[state]}`}
        data-product-id={product.id}
      >
        <span className="product-tile__photo">
          {product.imageUrl ? (
            <img src={product.imageUrl} alt="" loading="lazy" decoding="async" width={96} height={96} />
          ) : (
            <Flower2 aria-hidden="true" size={32} />
          )}
        </span>
        {inReceipt > 0 && <span className="product-tile__badge tabular">{formatQuantity(inReceipt)}</span>}
        <span className="product-tile__stock tabular">
          {state === 'unlimited' ? (
            'Услуга'
          ) : (
            <>
              <span className="product-tile__state">{`${CATALOG_STOCK_LABELS[state]} · `}</span>
              {`${formatQuantity(shown)} ${product.unit}`}
            </>
          )}
        </span>
        <span className="product-tile__caption">
          <span className="product-tile__name">{product.name}</span>
          <span className="product-tile__price tabular">
            {formatSum(price)}
            {listPrice !== undefined && listPrice !== product.price && <s className="product-tile__retail">{formatSum(product.price)}</s>}
          </span>
        </span>
      </button>
    </li>
  );
});
