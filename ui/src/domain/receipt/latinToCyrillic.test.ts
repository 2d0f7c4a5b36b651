import { describe, expect, it } from 'vitest';
import { latinToCyrillic } from './latinToCyrillic';

describe('Uzbek Latin to Cyrillic', () => {
  it.each([
    ['Jami', 'Жами'],
    ['Chek', 'Чек'],
    ["O'tkazma", 'Ўтказма'],
    ['o‘g‘il', 'ўғил'],
    ['SHAHAR CHIROQ', 'ШАҲАР ЧИРОҚ'],
    ['Yetkazib berish', 'Йетказиб бериш'],
    ['Yangi yo‘l, Yurt', 'Янги йўл, Юрт'],
    // Upper-case NG is written Нг, as the shops' receipts spell it.
    ['Tong, TONG', 'Тонг, ТОНг'],
    ['Xaridingiz uchun rahmat', 'Харидингиз учун раҳмат'],
    ['WiFi 24/7 №5', 'ВиФи 24/7 №5'],
  ])('%s → %s', (latin, cyrillic) => {
    expect(latinToCyrillic(latin)).toBe(cyrillic);
  });
});
