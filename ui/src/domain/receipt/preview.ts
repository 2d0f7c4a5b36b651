import { receiptTexts } from './language';
import type { ReceiptInput } from './receiptContext';
import type { ReceiptSettings } from './settings';

// The sample receipt the settings screen shows while a shop designs its receipt.
export function receiptPreviewInput(
  settings: ReceiptSettings,
  names: { store?: string; register?: string; cashier?: string } = {},
): ReceiptInput {
  const texts = receiptTexts(settings.receiptLanguage);
  return {
    settings,
    sale: {
      id: 'preview',
      number: '1002',
      items: [
        { name: 'Gul saveti «Premium»', qty: 1, price: 160000, discount: 0 },
        { name: 'Atirgul', qty: 3, price: 40000, discount: 0 },
      ],
      total: 280000,
      discount: 0,
      deliveryAmount: 0,
      currency: 'UZS',
      payments: [{ method: 'cash', amount: 280000, currency: 'UZS' }],
      createdAt: new Date().toISOString(),
    },
    store: { name: names.store || texts.branch },
    register: { name: names.register || texts.register },
    cashierName: names.cashier || texts.cashier,
  };
}
