import { describe, expect, it } from 'vitest';
import { errorText, FALLBACK_ERROR_TEXT } from './errorText';

describe('error text', () => {
  it.each<[string, unknown, string]>([
    ['an error with a message', new Error('Смена закрыта'), 'Смена закрыта'],
    ['an error without one', new Error(''), FALLBACK_ERROR_TEXT],
    ['a blank message', new Error('   '), FALLBACK_ERROR_TEXT],
    ['a thrown string', 'Нет связи', 'Нет связи'],
    ['something else', { code: 500 }, FALLBACK_ERROR_TEXT],
    ['nothing', undefined, FALLBACK_ERROR_TEXT],
  ])('%s', (_name, error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
