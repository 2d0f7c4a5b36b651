import { describe, expect, it } from 'vitest';
import { isQuickWorkflow, sellerPickerWanted } from './quickWorkflow';

describe('quick workflow', () => {
  it.each<['standard' | 'quick', boolean, boolean, boolean]>([
    ['quick', true, false, true],
    ['standard', true, false, false],
    ['quick', false, false, false],
    ['quick', true, true, false],
  ])('mode %s, desktop %s, ready order %s: %s', (operationMode, desktopScreen, readyOrder, expected) => {
    expect(isQuickWorkflow({ operationMode, desktopScreen, readyOrder })).toBe(expected);
  });

  it.each<[string, Parameters<typeof sellerPickerWanted>[0], boolean]>([
    ['a required seller not chosen yet', { quick: true, sellerRequired: true, sellerUserId: null, dismissed: false }, true],
    ['a seller already chosen', { quick: true, sellerRequired: true, sellerUserId: '31', dismissed: false }, false],
    ['waved away for this receipt', { quick: true, sellerRequired: true, sellerUserId: null, dismissed: true }, false],
    ['not required', { quick: true, sellerRequired: false, sellerUserId: null, dismissed: false }, false],
    ['outside the quick workflow', { quick: false, sellerRequired: true, sellerUserId: null, dismissed: false }, false],
  ])('the seller picker: %s', (_name, input, expected) => {
    expect(sellerPickerWanted(input)).toBe(expected);
  });
});
