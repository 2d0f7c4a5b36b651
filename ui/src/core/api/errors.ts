// What a failed backend call raises. Screens show `message` as it stands; `code` decides what
// the till does next.

export const API_UNAVAILABLE = 'API недоступен';
export const APPROVAL_PENDING_MESSAGE =
  'Сервер не подтвердил защищённую операцию. Проверьте соединение и повторите действие.';
export const HTML_INSTEAD_OF_JSON =
  'Сервер вернул HTML вместо JSON. Адрес API исправлен автоматически — повторите действие.';
export const SESSION_CHANGED = 'Сеанс кассы изменился. Повторите действие.';
export const SESSION_EXPIRED_MESSAGE = 'Сессия кассы истекла. Войдите снова.';

export const ApiCode = {
  adminApprovalRequired: 'ADMIN_APPROVAL_REQUIRED',
  adminApprovalCancelled: 'ADMIN_APPROVAL_CANCELLED',
  sessionRequired: 'POS_SESSION_REQUIRED',
  sessionExpired: 'POS_SESSION_EXPIRED',
  registerRequired: 'POS_REGISTER_REQUIRED',
  invalidPin: 'INVALID_PIN',
  pinBranchAccessDenied: 'PIN_BRANCH_ACCESS_DENIED',
  posAccessDenied: 'POS_ACCESS_DENIED',
  posLocked: 'POS_LOCKED',
} as const;

export interface ApprovalDemand {
  permissions: string[];
  requestHash?: string;
}

export class ApiConnectionError extends Error {
  constructor(message: string = API_UNAVAILABLE, options?: ErrorOptions) {
    super(message, options);
    this.name = 'ApiConnectionError';
  }
}

export class ApiTimeoutError extends ApiConnectionError {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = 'ApiTimeoutError';
  }
}

export class ApiAdminApprovalPendingError extends Error {
  constructor(message: string = APPROVAL_PENDING_MESSAGE, options?: ErrorOptions) {
    super(message, options);
    this.name = 'ApiAdminApprovalPendingError';
  }
}

export interface ApiHttpErrorFields {
  code?: string | undefined;
  permission?: string | undefined;
  approval?: ApprovalDemand;
  // The parsed error body, for callers that read fields of their own (a lockout's end time).
  body?: unknown;
}

export class ApiHttpError extends Error {
  readonly status: number;
  readonly code: string | undefined;
  readonly permission: string | undefined;
  readonly approval: ApprovalDemand;
  readonly body: unknown;

  constructor(status: number, message: string, fields: ApiHttpErrorFields = {}) {
    super(message);
    this.name = 'ApiHttpError';
    this.status = status;
    this.code = fields.code;
    this.permission = fields.permission;
    this.approval = fields.approval ?? { permissions: [] };
    this.body = fields.body;
  }
}

export function sessionRequiredError(): ApiHttpError {
  return new ApiHttpError(401, SESSION_EXPIRED_MESSAGE, { code: ApiCode.sessionRequired });
}

// Failures that mean "the backend could not be reached or could not answer", as opposed to a
// refusal: connection errors, timeouts and server errors.
export function isNetworkTypeFailure(error: unknown): boolean {
  return error instanceof ApiConnectionError || (error instanceof ApiHttpError && error.status >= 500);
}
