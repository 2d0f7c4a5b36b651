import { Banknote, CreditCard, Gift, HandCoins, Landmark, Smartphone, type LucideIcon } from 'lucide-react';
import { BONUS_CODE, isWalletMethod } from '../../domain/checkout/paymentMethodList';

// The picture of a payment method on its button: cash, card, a phone wallet, a transfer, bonuses
// or credit.
export function methodIcon(kind: { method: string; code?: string; methodCode?: string }): LucideIcon {
  const code = (kind.methodCode ?? kind.code ?? '').toLowerCase();
  if (code === BONUS_CODE) return Gift;
  if (kind.method === 'debt') return HandCoins;
  if (kind.method === 'cash') return Banknote;
  if (kind.method === 'transfer') return Landmark;
  if (isWalletMethod(kind.method)) return Smartphone;
  return CreditCard;
}
