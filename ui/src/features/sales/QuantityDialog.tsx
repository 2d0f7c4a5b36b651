import { useState } from 'react';
import type { Product } from '../../domain/catalog/product';
import { normaliseQuantity } from '../../domain/money/money';
import { Button, Dialog, displayKeypadValue, NumericKeypad, useToast } from '../../ui';

// A measured product (kilos, metres) asks how much before it goes on the receipt.
export function QuantityDialog({ product, onAdd, onClose }: { product: Product; onAdd: (qty: number) => void; onClose: () => void }) {
  const toast = useToast();
  const [value, setValue] = useState('1');
  const add = () => {
    const qty = Number(value || '0');
    if (!(qty > 0)) {
      toast.warning('Введите количество больше нуля.', { title: 'Количество не указано' });
      return;
    }
    onAdd(normaliseQuantity(qty));
    onClose();
  };
  return (
    <Dialog
      open
      title={product.name}
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={add}>
            Добавить
          </Button>
        </>
      }
    >
      <output className="amount-display tabular" aria-label="Количество">
        {displayKeypadValue(value) || '0'} {product.unit}
      </output>
      <NumericKeypad label="Количество" value={value} decimals={3} maxLength={9} onChange={setValue} />
    </Dialog>
  );
}
