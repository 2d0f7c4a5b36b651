// Names of protected actions as the approval dialog shows them; an unknown key shows as itself.
export const PERMISSION_LABELS: Readonly<Record<string, string>> = {
  'pos.sales.sell': 'Проведение продажи',
  'pos.sales.acceptPayment': 'Приём оплаты',
  'pos.sales.applyDiscount': 'Применение скидки',
  'pos.sales.changePrice': 'Изменение цены',
  'pos.sales.changeQuantity': 'Изменение количества',
  'pos.sales.refund': 'Возврат продажи',
  'pos.sales.customer': 'Изменение клиента',
  'pos.sales.hold': 'Откладывание чека',
  'pos.sales.deleteLine': 'Удаление позиции',
  'pos.bouquets.build': 'Сборка букета',
  'pos.bouquets.disassemble': 'Разбор букета',
  'pos.bouquets.sellReady': 'Продажа готового букета',
  'pos.bouquets.writeOff': 'Списание букета',
  'pos.stock.receive': 'Приход товара',
  'pos.stock.inventory': 'Инвентаризация',
  'pos.stock.transfer': 'Перемещение товара',
  'pos.orders.create': 'Создание заказа',
  'pos.orders.edit': 'Изменение заказа',
  'pos.orders.status': 'Изменение статуса заказа',
  'pos.orders.editCompletedAssignments': 'Изменение исполнителей заказа',
  'pos.customers.edit': 'Изменение клиента',
  'pos.shift.open': 'Открытие смены',
  'pos.shift.close': 'Закрытие смены',
  'pos.print.receipt': 'Печать чека',
  'pos.print.precheck': 'Печать пречека',
  'pos.print.reprint': 'Повторная печать',
  'pos.settings.printer': 'Настройка принтера',
  'pos.settings.telegram': 'Настройка Telegram',
  'pos.app.close': 'Закрытие программы',
};

export function permissionsCaption(permissions: readonly string[]): string {
  return permissions.map((key) => PERMISSION_LABELS[key] ?? key).join(' · ');
}

const SALE_PERMISSIONS = [
  'pos.sales.sell',
  'pos.sales.acceptPayment',
  'pos.sales.applyDiscount',
  'pos.sales.changePrice',
  'pos.sales.customer',
  'pos.bouquets.sellReady',
];

// Operations that must reach the backend at once (never wait in the offline queue) when the
// employee's approval list names any of their permissions.
export const APPROVAL_BOUND_OPERATIONS: Readonly<Record<string, readonly string[]>> = {
  createSale: [...SALE_PERMISSIONS, 'pos.print.receipt'],
  createReturn: ['pos.sales.refund'],
  createBouquet: ['pos.bouquets.build'],
  updateBouquet: ['pos.bouquets.build', 'pos.bouquets.disassemble', 'pos.bouquets.writeOff'],
  sellBouquet: ['pos.bouquets.sellReady', 'pos.sales.sell'],
  createHeldReceipt: ['pos.sales.hold'],
  restoreHeldReceipt: ['pos.sales.hold'],
  deleteHeldReceipt: ['pos.sales.hold'],
  createProduct: ['pos.stock.receive', 'pos.stock.inventory'],
  updateProduct: ['pos.stock.receive', 'pos.stock.inventory'],
  createProductCategory: ['pos.stock.receive', 'pos.stock.inventory'],
  updateProductCategory: ['pos.stock.receive', 'pos.stock.inventory'],
  createOrder: ['pos.orders.create', 'pos.orders.edit', ...SALE_PERMISSIONS],
  updateOrderStatus: ['pos.orders.status', 'pos.orders.edit', 'pos.orders.editCompletedAssignments', ...SALE_PERMISSIONS],
  createCustomer: ['pos.customers.edit', 'pos.sales.customer'],
  updateCustomer: ['pos.customers.edit', 'pos.sales.customer'],
  createCustomerDebtPayment: ['pos.customers.edit', 'pos.sales.customer', 'pos.sales.acceptPayment'],
  updateReceiptSettings: ['pos.settings.printer'],
  openShift: ['pos.shift.open'],
  closeShift: ['pos.shift.close'],
};

export function mustReachBackendAtOnce(operation: string, approvalPermissions: readonly string[]): boolean {
  const keys = APPROVAL_BOUND_OPERATIONS[operation] ?? [];
  return keys.some((key) => approvalPermissions.includes(key));
}
