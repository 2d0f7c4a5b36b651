export const FALLBACK_ERROR_TEXT = 'Не удалось выполнить действие. Попробуйте ещё раз.';

// The text a failed action shows: its own message when it has one.
export function errorText(error: unknown): string {
  if (error instanceof Error && error.message.trim() !== '') {
    return error.message;
  }
  if (typeof error === 'string' && error.trim() !== '') {
    return error;
  }
  return FALLBACK_ERROR_TEXT;
}
