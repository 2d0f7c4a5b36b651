import { UserPlus, UserRound, X } from 'lucide-react';
import { spendableBonus } from '../../domain/customer/customer';
import { formatSum } from '../../domain/money/money';
import { useCart, useCustomerLink, useCustomerNeed, useTill } from '../../core/selling';
import { useToast } from '../../ui';
import { removeWithToasts } from './customerActions';
import { CustomerPickerDialog } from './CustomerPickerDialog';
import './customer.css';
import { useApplyReceiptPriceList } from './usePriceListActions';

// The receipt's customer under its header: name, phone, bonuses and debt, or the way to pick one.
// The picker lives here, so the payment window can ask for a customer while it stays open.
export function ReceiptCustomer() {
  const toast = useToast();
  const link = useCustomerLink(useTill(), useApplyReceiptPriceList());
  const customer = useCart((state) => state.customer);
  const picker = useCustomerNeed((state) => state.picker);
  const openPicker = useCustomerNeed((state) => state.openPicker);
  const cancel = useCustomerNeed((state) => state.cancel);

  return (
    <div className="receipt-customer">
      {customer ? (
        <>
          <button type="button" className="receipt-customer__main" aria-label={`Клиент ${customer.name}`} onClick={openPicker}>
            <UserRound aria-hidden="true" size={20} className="receipt-customer__icon" />
            <span className="receipt-customer__text">
              <span className="receipt-customer__name">{customer.name || 'Клиент'}</span>
              {customer.phone && <span className="receipt-customer__phone">{customer.phone}</span>}
            </span>
            <span className="receipt-customer__figures tabular">
              <span data-testid="customer-bonus">{`Бонусы ${formatSum(spendableBonus(customer))}`}</span>
              {customer.debtBalance > 0 && <span className="receipt-customer__debt">{`Долг ${formatSum(customer.debtBalance)}`}</span>}
            </span>
          </button>
          <button type="button" className="icon-button" aria-label="Убрать клиента" onClick={() => void removeWithToasts(link, toast)}>
            <X aria-hidden="true" size={20} />
          </button>
        </>
      ) : (
        <button type="button" className="receipt-customer__main receipt-customer__main--empty" onClick={openPicker}>
          <UserPlus aria-hidden="true" size={20} className="receipt-customer__icon" />
          <span>Клиент</span>
        </button>
      )}
      {picker && <CustomerPickerDialog purpose={picker.purpose} onCancel={cancel} />}
    </div>
  );
}
