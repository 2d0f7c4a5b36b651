import type { Customer } from '../../domain/customer/customer';
import { attachCustomer, messageOr, removeCustomer, WAITING_REFUSAL, type CustomerLinkDeps } from '../../core/selling';
import type { ToastApi } from '../../ui';

// A refusal of the approval gate ("Действие отменено…") was already answered in its dialog.
function showUnlessCancelled(toast: ToastApi, error: unknown, title: string) {
  if (!(error instanceof Error && error.message.startsWith('Действие отменено'))) {
    toast.error(messageOr(error, 'Попробуйте еще раз'), { title });
  }
}

// Attaches the customer and says how it went; true once the customer is on the receipt.
export async function attachWithToasts(customer: Customer, deps: CustomerLinkDeps, toast: ToastApi): Promise<boolean> {
  const outcome = await attachCustomer(customer, deps);
  if (outcome.ok) {
    if (outcome.resumes) {
      toast.success('Продолжите закрытие чека.', { title: 'Клиент выбран' });
    } else {
      toast.success(customer.name, { title: 'Клиент выбран' });
    }
    return true;
  }
  if (outcome.reason === 'approval') {
    showUnlessCancelled(toast, outcome.error, 'Клиент не выбран');
  } else {
    toast.error(`Цены прайс-листа «${customer.priceListName || customer.priceListId}» не применены к чеку; клиент не выбран.`, {
      title: 'Не удалось применить прайс-лист',
    });
  }
  return false;
}

export async function removeWithToasts(deps: CustomerLinkDeps, toast: ToastApi): Promise<boolean> {
  const outcome = await removeCustomer(deps);
  if (outcome.ok) {
    toast.success('Клиент убран из продажи');
    return true;
  }
  if (outcome.reason === 'waiting') {
    const refusal = WAITING_REFUSAL[outcome.purpose];
    toast.warning(refusal.text, { title: refusal.title });
  } else if (outcome.reason === 'approval') {
    showUnlessCancelled(toast, outcome.error, 'Клиент не убран');
  } else {
    toast.error('Повторите попытку.', { title: 'Не удалось применить прайс-лист' });
  }
  return false;
}
