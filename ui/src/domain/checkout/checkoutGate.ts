import type { Money } from '../money/money';

// When the receipt may be paid, and what stops a payment before the window opens.

export interface CheckoutState {
  lineCount: number;
  receiptTotal: Money;
  // The receipt holds a ready order; its status decides instead of the total.
  readyOrderStatus: string | null;
}

export function canCheckout(state: CheckoutState): boolean {
  if (state.lineCount === 0) {
    return false;
  }
  return state.readyOrderStatus !== null ? state.readyOrderStatus === 'ready' : state.receiptTotal > 0;
}

export interface PrecheckState {
  lineCount: number;
  pricesConfirmed: boolean;
  // Browser runtime, offline mode off, and the live probe failed.
  backendUnreachable: boolean;
  canSell: boolean;
  canAcceptPayment: boolean;
  shiftOpen: boolean;
}

export interface PrecheckRefusal {
  title: string;
  text: string;
  // The shift screen opens with this refusal.
  openShiftScreen?: boolean;
}

// The first reason not to pay, in the order the cashier should fix them; null to go on.
export function paymentPrecheck(state: PrecheckState): PrecheckRefusal | null {
  if (state.lineCount === 0) {
    return { title: 'Корзина пустая', text: 'Добавьте товар перед оплатой.' };
  }
  if (!state.pricesConfirmed) {
    return { title: 'Цены не подтверждены', text: 'Дождитесь загрузки прайс-листа или выберите розничный прайс.' };
  }
  if (state.backendUnreachable) {
    return { title: 'API недоступен', text: 'Сервер не отвечает. Проверьте соединение и повторите оплату.' };
  }
  if (!state.canSell) {
    return { title: 'Продажа недоступна', text: 'У роли нет права проводить продажу.' };
  }
  if (!state.canAcceptPayment) {
    return { title: 'Оплата недоступна', text: 'У роли нет права принимать оплату.' };
  }
  if (!state.shiftOpen) {
    return { title: 'Откройте смену', text: 'Пробить чек можно только после открытия смены.', openShiftScreen: true };
  }
  return null;
}
