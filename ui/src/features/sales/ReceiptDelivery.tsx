import { Minus, Plus, Truck } from 'lucide-react';
import { useState } from 'react';
import { setCourierUserId, setDeliveryAmount, stepDelivery } from '../../domain/cart/cart';
import { formatSum } from '../../domain/money/money';
import { useCart, useCartStore } from '../../core/selling';
import { Button, Dialog, NumericKeypad } from '../../ui';
import { useStaff } from './useStaff';
import './delivery.css';

const NO_COURIER = '';

// "Доставка" and "Курьер" of the open receipt: the cost moves in thousands (or is typed), the
// courier is one of the shop's couriers or "Не выбран", asked only once there is a delivery cost
// (without one no courier goes with the sale). Both are fixed on a ready order.
export function ReceiptDelivery() {
  const store = useCartStore();
  const amount = useCart((state) => state.deliveryAmount);
  const courierId = useCart((state) => state.courierUserId);
  const locked = useCart((state) => state.items.some((line) => line.orderId !== undefined));
  const couriers = useStaff('courier').members;
  const [typing, setTyping] = useState(false);
  const setAmount = (next: number) => store.getState().apply((state) => setDeliveryAmount(state, next));
  // A courier chosen on another till or since fired still shows by id rather than vanishing.
  const known = courierId === null || couriers.some((courier) => courier.id === courierId);

  return (
    <div className="receipt-delivery">
      <div className="receipt-delivery__cost" role="group" aria-label="Доставка">
        <Truck aria-hidden="true" size={20} className="receipt-delivery__icon" />
        <span className="receipt-delivery__label">Доставка</span>
        <button
          type="button"
          className="icon-button"
          aria-label="Доставка дешевле на 1 000"
          disabled={locked || amount <= 0}
          onClick={() => setAmount(stepDelivery(amount, -1))}
        >
          <Minus aria-hidden="true" size={18} />
        </button>
        <button
          type="button"
          className="receipt-delivery__amount tabular"
          aria-label={`Стоимость доставки ${formatSum(amount)}`}
          disabled={locked}
          onClick={() => setTyping(true)}
        >
          {formatSum(amount)}
        </button>
        <button type="button" className="icon-button" aria-label="Доставка дороже на 1 000" disabled={locked} onClick={() => setAmount(stepDelivery(amount, 1))}>
          <Plus aria-hidden="true" size={18} />
        </button>
      </div>
      {amount > 0 && (
        <label className="receipt-delivery__courier">
          <span className="receipt-delivery__label">Курьер</span>
          <select
            className="receipt-delivery__select"
            value={courierId ?? NO_COURIER}
            disabled={locked}
            onChange={(event) => store.getState().apply((state) => setCourierUserId(state, event.target.value))}
          >
            <option value={NO_COURIER}>Не выбран</option>
            {!known && courierId !== null && <option value={courierId}>{`Сотрудник ${courierId}`}</option>}
            {couriers.map((courier) => (
              <option key={courier.id} value={courier.id}>
                {courier.name}
              </option>
            ))}
          </select>
        </label>
      )}
      {typing && (
        <DeliveryDialog
          amount={amount}
          onSave={(next) => {
            setAmount(next);
            setTyping(false);
          }}
          onClose={() => setTyping(false)}
        />
      )}
    </div>
  );
}

function DeliveryDialog({ amount, onSave, onClose }: { amount: number; onSave: (amount: number) => void; onClose: () => void }) {
  const [value, setValue] = useState(amount > 0 ? String(amount) : '');
  return (
    <Dialog
      open
      title="Стоимость доставки"
      onClose={onClose}
      actions={
        <>
          <Button onPress={onClose}>Отмена</Button>
          <Button variant="primary" onPress={() => onSave(Number(value || '0'))}>
            Сохранить
          </Button>
        </>
      }
    >
      <output className="amount-display tabular" aria-label="Стоимость доставки">
        {formatSum(Number(value || '0'))}
      </output>
      <NumericKeypad label="Стоимость доставки" value={value} maxLength={9} onChange={setValue} />
    </Dialog>
  );
}
