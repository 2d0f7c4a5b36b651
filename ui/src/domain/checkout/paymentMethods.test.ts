import { describe, expect, it } from 'vitest';
import { BUILT_IN_PAYMENT_METHODS, firstCashMethod, quickPaymentMethod, quickRow, usableMethods } from './paymentMethods';

describe('payment methods', () => {
  it('keeps active ones in order, one per code, a branch’s own record first, without bonus and debt', () => {
    const methods = usableMethods([
      { id: 1, code: 'Uzcard ', methodType: 'card', name: 'Uzcard', sortOrder: 2 },
      { id: 2, code: 'uzcard', methodType: 'card', name: 'Uzcard филиал', branchId: 5, sortOrder: 3 },
      { id: 3, code: 'cash', methodType: 'cash', name: 'Наличные', sortOrder: 1 },
      { id: 4, code: 'bonus', methodType: 'card', name: 'Бонус', sortOrder: 0 },
      { id: 5, code: 'debt', methodType: 'cash', name: 'Долг', sortOrder: 0 },
      { id: 6, code: 'payme', methodType: 'payme', name: 'Payme', active: false },
      { id: 7, methodType: 'transfer', name: 'Перевод  на карту', sortOrder: 4 },
      { id: 8, methodType: 'transfer', name: 'перевод на карту', sortOrder: 5 },
    ]);
    expect(methods.map((method) => [method.id, method.label])).toEqual([
      ['3', 'Наличные'],
      ['2', 'Uzcard филиал'],
      ['7', 'Перевод  на карту'],
    ]);
  });

  it('falls back to the built-in list and splits the quick row', () => {
    const methods = usableMethods([]);
    expect(methods).toEqual(BUILT_IN_PAYMENT_METHODS);
    expect(quickRow([...methods, { ...methods[0]!, id: 'x', code: 'x' }])).toMatchObject({ moreCount: 1 });
  });

  it('finds the first cash method, and the quick method by its code or cash when the code is gone', () => {
    const methods = usableMethods([
      { id: 1, code: 'humo', methodType: 'card', name: 'Humo', sortOrder: 1 },
      { id: 2, code: 'cash', methodType: 'cash', name: 'Наличные', sortOrder: 2 },
    ]);
    expect(firstCashMethod(methods)?.code).toBe('cash');
    expect(quickPaymentMethod(methods, 'HUMO')?.code).toBe('humo');
    expect(quickPaymentMethod(methods, 'click')?.code).toBe('cash');
  });
});
