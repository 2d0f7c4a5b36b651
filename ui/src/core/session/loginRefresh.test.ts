import { describe, expect, it } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import type { PosUser, WorkingLogin } from '../auth/sessionRecord';
import { defaultSystemBehavior } from '../auth/systemBehavior';
import { mapBranch } from '../registers/records';
import { refreshedLogin, sessionEnded } from './loginRefresh';

const cashier = { id: '3', name: 'Кассир' } as PosUser;
const login = (user: PosUser | null): WorkingLogin => ({
  user,
  store: mapBranch({ id: '1', name: 'Центр', allowNegativeStock: false }),
  register: { id: '2', name: 'Касса 1', storeId: '1', code: 'K1', photoUrl: '', logoUrl: '' },
  systemBehavior: defaultSystemBehavior(),
});

describe('refreshedLogin', () => {
  it('keeps branch ids as texts when the live branch list sends numbers', () => {
    const raw = [
      { id: 7, name: 'Другой' },
      { id: 1, name: 'Центр (новый)', allow_negative_stock: true, city: 'Ташкент' },
    ];
    const next = refreshedLogin({ user: cashier, systemBehavior: defaultSystemBehavior() }, login(cashier), raw, null);
    expect(next.store.id).toBe('1');
    expect(next.store).toMatchObject({ name: 'Центр (новый)', allowNegativeStock: true, address: 'Ташкент' });
    expect(Object.keys(next.store).sort()).toEqual(Object.keys(login(cashier).store).sort());
  });

  it('ignores an archived or missing live branch and keeps the held user of a locked session', () => {
    const behaviour = { ...defaultSystemBehavior(), autoSyncCashier: false };
    for (const raw of [[{ id: 1, name: 'Архив', status: 'archived' }], 'not a list']) {
      const next = refreshedLogin({ user: cashier, systemBehavior: behaviour }, login(null), raw, null);
      expect(next.store.name).toBe('Центр');
      expect(next.user).toBe(cashier);
      expect(next.systemBehavior).toBe(behaviour);
    }
  });
});

describe('sessionEnded', () => {
  it.each([
    ['revoked session', new ApiHttpError(401, 'Сессия кассы истекла. Войдите снова.'), 'Сессия кассы истекла. Войдите снова.'],
    ['register taken away', new ApiHttpError(404, 'Касса не найдена'), 'Касса не найдена'],
    ['forbidden', new ApiHttpError(403, 'Нет доступа'), 'Нет доступа'],
    ['backend down', new ApiConnectionError(), null],
    ['server error', new ApiHttpError(500, 'Ошибка сервера'), null],
    ['conflict', new ApiHttpError(409, 'Конфликт'), null],
  ])('%s', (_, error, expected) => {
    expect(sessionEnded({ status: 'rejected', reason: error })).toBe(expected);
  });

  it('a resumed session is not ended', () => {
    expect(sessionEnded({ status: 'fulfilled', value: {} })).toBeNull();
  });
});
