import { BASE_CURRENCY, configuredRate, effectiveRate, fromBase, type CurrencyCode } from '../money/currency';
import { toMoney } from '../money/money';
import { roundTo } from '../money/rounding';
import { itemCurrency, lineNet, paidPerCurrency, paymentCurrency, paymentInBase, type CurrencyTotal } from './currencyTotals';
import { formatReceiptQuantity } from './format';
import { escapeHtml, paragraph, row, rule } from './html';
import { paymentMethodName } from './language';
import { customerAddress, settingsField, type ReceiptContext } from './receiptContext';
import { amount, type ReceiptSaleItem } from './receiptSale';
import type { PictureLayout, ReceiptBlockId } from './settings';

// The receipt's blocks as HTML fragments. Captions of information rows end with a colon; money
// rows (discount, delivery, total, payments, received, change) have none.

const ALWAYS_SHOWN = new Set<string>(['receiptInfo', 'cashier', 'items', 'totals', 'payment']);

// The shop's own QR picture prints only when it is switched on, has a picture, is not hidden and,
// on a designed template, its first QR row is visible.
export function customQrShown(context: ReceiptContext): boolean {
  const { settings } = context;
  if (!settings.showCustomQr || settings.qrUrl.trim() === '' || settings.hiddenBlocks.includes('qr')) {
    return false;
  }
  const firstQrRow = settings.templateRows.find((templateRow) => templateRow.type === 'qr');
  return firstQrRow === undefined || firstQrRow.visible;
}

export function blockVisible(block: string, context: ReceiptContext): boolean {
  if (ALWAYS_SHOWN.has(block)) {
    return true;
  }
  const { settings } = context;
  if (settings.hiddenBlocks.includes(block)) {
    return false;
  }
  switch (block) {
    case 'logo':
      return settings.showLogo;
    case 'topText':
      return settings.showTopText;
    case 'bottomText':
      return settings.showBottomText;
    case 'qr':
      return customQrShown(context);
    default:
      return true;
  }
}

const mm = (value: number): string => `${roundTo(value, 2)}mm`;

function picture(url: string, layout: PictureLayout, className: string): string {
  const moved = layout.offsetX !== 0 || layout.offsetY !== 0;
  const style =
    `width:${mm(layout.widthMm)};height:${mm(layout.heightMm)};object-fit:${layout.fit}` +
    (moved ? `;position:relative;left:${mm(layout.offsetX)};top:${mm(layout.offsetY)}` : '');
  return `<div class="${className}"><img src="${escapeHtml(url.trim())}" alt="" style="${style}"></div>`;
}

const caption = (text: string): string => text + ':';

function infoRow(label: string, value: string): string {
  return value === '' ? '' : row(caption(label), value);
}

function logo(context: ReceiptContext): string {
  const url = context.settings.logoUrl;
  return url.trim() === '' ? '' : picture(url, context.settings.logoLayout, 'receipt-logo');
}

function topText(context: ReceiptContext): string {
  const text = settingsField(context, 'topText');
  return text === '' ? '' : paragraph(text, 'receipt-free-text');
}

function organization(context: ReceiptContext): string {
  const { texts } = context;
  const name = settingsField(context, 'organizationName');
  const address = settingsField(context, 'address');
  const parts = [
    name === '' ? '' : `<h1 class="receipt-heading">${escapeHtml(name)}</h1>`,
    address === '' ? '' : paragraph(address, 'receipt-address'),
    infoRow(texts.stir, settingsField(context, 'stir')),
    infoRow(texts.phone, settingsField(context, 'phone')),
  ].join('');
  return parts === '' ? '' : `<section class="receipt-organization">${parts}</section>`;
}

export function receiptNumberValue(context: ReceiptContext): string {
  return context.precheck ? '' : '#' + context.number;
}

function receiptInfo(context: ReceiptContext): string {
  const { texts } = context;
  return (
    rule() +
    infoRow(texts.receipt, receiptNumberValue(context)) +
    infoRow(texts.date, context.date) +
    infoRow(texts.branch, context.branch) +
    infoRow(texts.register, context.register)
  );
}

function cashier(context: ReceiptContext): string {
  const { texts, customer, sale } = context;
  let html = infoRow(texts.cashier, context.cashier) + infoRow(texts.shift, (sale.shiftId ?? '').trim());
  if (customer) {
    const name = (customer.name ?? '').trim();
    const phone = (customer.phone ?? '').trim();
    const address = customerAddress(customer);
    if (name !== '' || phone !== '' || address !== '') {
      html +=
        rule() +
        infoRow(texts.customer, name) +
        infoRow(texts.phone, phone) +
        infoRow(texts.customerAddress, address);
    }
  }
  return html;
}

function lineTotal(item: ReceiptSaleItem, context: ReceiptContext): string {
  const currency = itemCurrency(item, context.currencyConfig);
  if (currency !== BASE_CURRENCY && typeof item.totalCurrency === 'number' && Number.isFinite(item.totalCurrency)) {
    return context.money(item.totalCurrency, currency);
  }
  const net = lineNet(item);
  const rate = effectiveRate(currency, context.currencyConfig, item.exchangeRate);
  return context.money(fromBase(net, currency, rate), currency);
}

function items(context: ReceiptContext): string {
  const { texts } = context;
  const head =
    `<div class="receipt-items-head"><span>${escapeHtml(texts.itemsTitle)}</span>` +
    `<span class="item-qty">${escapeHtml(texts.quantity)}</span>` +
    `<span class="item-total">${escapeHtml(texts.sum)}</span></div>`;
  const lines = context.items
    .map((item) => {
      const name = (item.name ?? '').trim() || texts.emptyItem;
      return (
        `<div class="receipt-item"><span class="item-name">${escapeHtml(name)}</span>` +
        `<span class="item-qty">x${escapeHtml(formatReceiptQuantity(amount(item.qty)))}</span>` +
        `<span class="item-total">${escapeHtml(lineTotal(item, context))}</span></div>`
      );
    })
    .join('');
  return rule() + head + rule('dashed') + lines;
}

function joinTotals(totals: readonly CurrencyTotal[], context: ReceiptContext): string {
  return totals.map((total) => context.money(total.amount, total.currency)).join(' · ');
}

function totals(context: ReceiptContext): string {
  const { texts, sale } = context;
  const discount = amount(sale.discount);
  const delivery = amount(sale.deliveryAmount);
  const baseTotal = context.money(amount(sale.total));
  // Delivery is charged in sum only, so a receipt with delivery shows its base total.
  const total =
    delivery <= 0 && context.currencyConfig.multiCurrencyEnabled && context.currencyTotals.length > 0
      ? joinTotals(context.currencyTotals, context)
      : baseTotal;
  return (
    rule() +
    (discount > 0 ? row(texts.discount, '-' + context.money(discount)) : '') +
    (delivery > 0 ? row(texts.delivery, context.money(delivery)) : '') +
    row(texts.total, total, 'total')
  );
}

// What the sale comes to in one currency.
function dueIn(currency: CurrencyCode, context: ReceiptContext): number {
  const { currencyTotals, sale } = context;
  const only = currencyTotals.length === 1 ? currencyTotals[0] : undefined;
  if (only && only.currency === currency && amount(sale.deliveryAmount) <= 0) {
    return only.amount;
  }
  const group = currencyTotals.find((total) => total.currency === currency);
  const implied = group && group.baseAmount > 0 && group.amount > 0 ? toMoney(group.baseAmount / group.amount) : 0;
  const rate = implied > 0 ? implied : configuredRate(currency, context.currencyConfig);
  return fromBase(toMoney(amount(sale.total)), currency, rate);
}

function change(context: ReceiptContext): string {
  const payments = context.sale.payments ?? [];
  const paid = paidPerCurrency(payments);
  const single = paid.length === 1 ? paid[0] : undefined;
  if (paid.length === 0) {
    return context.money(0, context.currency);
  }
  if (single) {
    return context.money(Math.max(0, single.amount - dueIn(single.currency, context)), single.currency);
  }
  // Several currencies: the excess in sum, handed back in the currency of the last cash payment.
  const inBase = payments.reduce((sum, payment) => sum + paymentInBase(payment, context.currencyConfig), 0);
  const excess = Math.max(0, inBase - toMoney(amount(context.sale.total)));
  const lastCash = [...payments].reverse().find((payment) => payment.method === 'cash');
  const last = lastCash ?? payments[payments.length - 1];
  const currency = last ? paymentCurrency(last) : context.currency;
  return context.money(fromBase(excess, currency, configuredRate(currency, context.currencyConfig)), currency);
}

function payment(context: ReceiptContext): string {
  if (context.precheck) {
    return '';
  }
  const { texts } = context;
  const payments = context.sale.payments ?? [];
  const lines = payments
    .map((entry) => row(paymentMethodName(texts, entry.method), context.money(amount(entry.amount), paymentCurrency(entry))))
    .join('');
  const paid = paidPerCurrency(payments);
  const received =
    paid.length === 0
      ? context.money(0, context.currency)
      : paid.map((sum) => context.money(sum.amount, sum.currency)).join(' · ');
  return lines + row(texts.received, received) + row(texts.change, change(context));
}

function bottomText(context: ReceiptContext): string {
  const text = settingsField(context, 'bottomText');
  return text === '' ? '' : rule() + paragraph(text, 'receipt-free-text');
}

function qr(context: ReceiptContext): string {
  return customQrShown(context) ? picture(context.settings.qrUrl, context.settings.qrLayout, 'receipt-qr') : '';
}

const RENDERERS: Readonly<Record<ReceiptBlockId, (context: ReceiptContext) => string>> = {
  logo,
  topText,
  organization,
  receiptInfo,
  cashier,
  items,
  totals,
  payment,
  bottomText,
  qr,
};

export function isBlockId(value: string): value is ReceiptBlockId {
  return Object.hasOwn(RENDERERS, value);
}

// A block's HTML when the block is shown; nothing for hidden or unknown blocks.
export function renderBlock(block: string, context: ReceiptContext): string {
  return isBlockId(block) && blockVisible(block, context) ? RENDERERS[block](context) : '';
}
