import { Search, UserRound, UserX } from 'lucide-react';
import { useMemo, useState } from 'react';
import { spendableBonus, type Customer } from '../../domain/customer/customer';
import { formatSum } from '../../domain/money/money';
import { useCart, useCustomerLink, useCustomers, useTill, type CustomerPurpose } from '../../core/selling';
import { Button, Dialog, EmptyState, Spinner, useToast } from '../../ui';
import { attachWithToasts, removeWithToasts } from './customerActions';
import { searchCustomers } from '../../domain/customer/customerSearch';
import './customer.css';
import { useApplyReceiptPriceList } from './usePriceListActions';

const SUBTITLE: Record<CustomerPurpose, string> = {
  bonus: 'Для списания бонусов',
  debt: 'Для продажи в долг',
};

// Long lists stay quick to touch: the first rows of a search, the rest after typing more.
const SHOWN = 100;

function CustomerChoice({ customer, current, busy, onChoose }: { customer: Customer; current: boolean; busy: boolean; onChoose: () => void }) {
  const bonus = spendableBonus(customer);
  return (
    <li>
      <button type="button" className={current ? 'customer-choice customer-choice--current' : 'customer-choice'} disabled={busy} onClick={onChoose}>
        <span className="customer-choice__main">
          <span className="customer-choice__name">{customer.name || 'Клиент'}</span>
          <span className="customer-choice__meta">
            {[customer.phone, customer.loyaltyCardNumber && `Карта ${customer.loyaltyCardNumber}`, customer.groupName].filter(Boolean).join(' · ')}
          </span>
        </span>
        <span className="customer-choice__figures tabular">
          <span>{`Бонусы ${formatSum(bonus)}`}</span>
          {customer.debtBalance > 0 && <span className="customer-choice__debt">{`Долг ${formatSum(customer.debtBalance)}`}</span>}
        </span>
      </button>
    </li>
  );
}

// "Клиенты": search the shop's customers and attach one to the open receipt, or take the attached
// one off. Opened from the receipt, or by the payment window when bonuses or credit need a customer.
export function CustomerPickerDialog({ purpose, onCancel }: { purpose: CustomerPurpose | null; onCancel: () => void }) {
  const toast = useToast();
  const link = useCustomerLink(useTill(), useApplyReceiptPriceList());
  const customers = useCustomers();
  const current = useCart((state) => state.customer);
  const [query, setQuery] = useState('');
  const [busy, setBusy] = useState(false);
  const found = useMemo(() => searchCustomers(customers.data ?? [], query), [customers.data, query]);

  const run = async (work: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
    }
  };

  const list = () => {
    if (customers.isPending) {
      return (
        <div className="customer-picker__state">
          <Spinner size={24} /> Загружаем клиентов…
        </div>
      );
    }
    if (customers.isError && customers.data === undefined) {
      return (
        <EmptyState
          icon={UserX}
          title="Список клиентов не загрузился"
          action={<Button onPress={() => void customers.refetch()}>Повторить</Button>}
        >
          Проверьте связь с сервером и повторите.
        </EmptyState>
      );
    }
    if (found.length === 0) {
      return (
        <EmptyState icon={UserRound} title="Клиенты не найдены">
          Проверьте имя, телефон или номер карты.
        </EmptyState>
      );
    }
    return (
      <ul className="customer-picker__list" aria-label="Клиенты">
        {found.slice(0, SHOWN).map((customer) => (
          <CustomerChoice
            key={customer.id}
            customer={customer}
            current={customer.id === current?.id}
            busy={busy}
            onChoose={() => void run(() => attachWithToasts(customer, link, toast))}
          />
        ))}
      </ul>
    );
  };

  return (
    <Dialog
      open
      title="Клиенты"
      onClose={onCancel}
      dismissible={!busy}
      actions={
        <>
          {current && (
            <Button variant="danger" disabled={busy} onPress={() => run(() => removeWithToasts(link, toast))}>
              Убрать клиента
            </Button>
          )}
          <Button onPress={onCancel} disabled={busy}>
            Закрыть
          </Button>
        </>
      }
    >
      <div className="customer-picker">
        {purpose && <p className="customer-picker__purpose">{SUBTITLE[purpose]}</p>}
        <label className="search-field">
          <Search aria-hidden="true" size={20} />
          <input
            data-autofocus
            type="search"
            value={query}
            placeholder="Имя, телефон, карта, адрес"
            aria-label="Поиск клиента"
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
        {list()}
      </div>
    </Dialog>
  );
}
