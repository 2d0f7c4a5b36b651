import { ApiCode, ApiConnectionError, ApiHttpError } from '../api/errors';

// How the till reacts to a failed sign-in step. Screens show the notice; the action says where
// the sign-in goes next.
export interface Notice {
  tone: 'success' | 'warning' | 'error';
  title: string;
  description: string;
  durationMs?: number;
}

export type PinFailureAction = 'clear-pin' | 'sign-out' | 'choose-place';

export interface PinFailure {
  notice: Notice | null;
  action: PinFailureAction;
}

const PIN_TOAST_MS = 5000;

function pinNotice(title: string, description: string): Notice {
  return { tone: 'error', title, description, durationMs: PIN_TOAST_MS };
}

const SESSION_CODES = new Set<string>([ApiCode.sessionExpired, ApiCode.sessionRequired, ApiCode.registerRequired]);

export function describePinFailure(error: unknown): PinFailure {
  if (error instanceof ApiHttpError) {
    switch (error.code) {
      case ApiCode.invalidPin:
        return {
          notice: pinNotice('PIN код неправильный', 'Это PIN сотрудника (4 цифры), не пароль входа. Проверьте PIN в Back Office → Сотрудники.'),
          action: 'clear-pin',
        };
      case ApiCode.pinBranchAccessDenied:
        return { notice: pinNotice('Нет доступа к филиалу', 'PIN верный, но сотрудник не назначен на филиал этой кассы.'), action: 'clear-pin' };
      case ApiCode.posAccessDenied:
        return {
          notice: pinNotice('Нет доступа к POS', 'У этого сотрудника нет права работать в кассе. Проверьте роль в админке.'),
          action: 'clear-pin',
        };
    }
    if ((error.code && SESSION_CODES.has(error.code)) || error.status === 401 || error.status === 404) {
      return { notice: null, action: 'sign-out' };
    }
    if (error.code === ApiCode.posLocked) {
      return {
        notice: pinNotice(
          'Касса ожидает PIN',
          'Повторите ввод PIN. Если ошибка повторяется, нажмите «Войти заново» и выберите кассу снова.',
        ),
        action: 'clear-pin',
      };
    }
    if (/choose branch and register before pin login/i.test(error.message)) {
      return { notice: null, action: 'choose-place' };
    }
    if (error.status >= 500) {
      return {
        notice: pinNotice('API временно недоступен', 'Не удалось проверить PIN на сервере. Проверьте подключение и повторите вход.'),
        action: 'clear-pin',
      };
    }
    return {
      notice: pinNotice('Не удалось открыть кассу', error.message || 'Проверьте доступ сотрудника и состояние кассы.'),
      action: 'clear-pin',
    };
  }
  if (error instanceof ApiConnectionError) {
    return {
      notice: pinNotice('API недоступен', 'Не удалось проверить PIN. Проверьте интернет или адрес сервера.'),
      action: 'clear-pin',
    };
  }
  const message = error instanceof Error ? error.message : '';
  return { notice: pinNotice('Не удалось открыть кассу', message || 'Проверьте PIN и подключение к API.'), action: 'clear-pin' };
}

export const WRONG_PASSWORD_MESSAGE =
  'Неверный пароль для входа в кассу. Это не PIN: на первом шаге нужен web-пароль сотрудника.';

export function describeLoginFailure(error: unknown): Notice {
  let description = 'Проверьте ID организации, логин и пароль.';
  if (error instanceof ApiHttpError && /invalid credentials/i.test(error.message)) {
    description = WRONG_PASSWORD_MESSAGE;
  } else if (error instanceof Error && error.message) {
    description = error.message;
  }
  return { tone: 'error', title: 'Не удалось войти', description };
}
