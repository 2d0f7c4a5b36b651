import { describe, expect, it } from 'vitest';
import { ApiConnectionError, ApiHttpError } from '../api/errors';
import { describeLoginFailure, describePinFailure, WRONG_PASSWORD_MESSAGE } from './signInMessages';

const http = (status: number, message: string, code?: string) => new ApiHttpError(status, message, { code });

describe('PIN failures', () => {
  it.each([
    [http(403, 'x', 'INVALID_PIN'), 'PIN код неправильный', 'clear-pin'],
    [http(403, 'x', 'PIN_BRANCH_ACCESS_DENIED'), 'Нет доступа к филиалу', 'clear-pin'],
    [http(403, 'x', 'POS_ACCESS_DENIED'), 'Нет доступа к POS', 'clear-pin'],
    [http(423, 'x', 'POS_LOCKED'), 'Касса ожидает PIN', 'clear-pin'],
    [http(401, 'x', 'POS_SESSION_EXPIRED'), null, 'sign-out'],
    [http(409, 'x', 'POS_REGISTER_REQUIRED'), null, 'sign-out'],
    [http(404, 'not found'), null, 'sign-out'],
    [http(409, 'Choose branch and register before PIN login'), null, 'choose-place'],
    [http(502, 'bad gateway'), 'API временно недоступен', 'clear-pin'],
    [http(422, 'Сотрудник уволен'), 'Не удалось открыть кассу', 'clear-pin'],
    [new ApiConnectionError(), 'API недоступен', 'clear-pin'],
    [new Error(''), 'Не удалось открыть кассу', 'clear-pin'],
  ])('%o', (error, title, action) => {
    const failure = describePinFailure(error);
    expect(failure.notice?.title ?? null).toBe(title);
    expect(failure.action).toBe(action);
  });

  it('keeps the backend message for other refusals, with a fallback', () => {
    expect(describePinFailure(http(422, 'Сотрудник уволен')).notice?.description).toBe('Сотрудник уволен');
    expect(describePinFailure(new Error('')).notice?.description).toBe('Проверьте PIN и подключение к API.');
  });
});

describe('login failures', () => {
  it.each([
    [http(401, 'Invalid credentials'), WRONG_PASSWORD_MESSAGE],
    [http(403, 'Организация заблокирована'), 'Организация заблокирована'],
    [new ApiConnectionError(), 'API недоступен'],
    [{}, 'Проверьте ID организации, логин и пароль.'],
  ])('%o', (error, description) => {
    expect(describeLoginFailure(error)).toEqual({ tone: 'error', title: 'Не удалось войти', description });
  });
});
