import { describe, expect, it } from 'vitest';
import { fixedIdSource, newClientId, newLocalId } from './ids';

describe('client-made ids', () => {
  it('is the prefix and a UUID when the runtime has one', () => {
    expect(newClientId('sale', fixedIdSource(0))).toBe('sale-00000000-0000-4000-8000-000000000001');
  });

  it('falls back to the time in base 36 and two random groups', () => {
    const id = newClientId('sale', fixedIdSource(1_700_000_000_000, { uuids: false }));
    expect(id).toBe(`sale-${(1_700_000_000_000).toString(36)}-01234567-89abcdef`);
  });

  it('joins local ids with the time and six random characters', () => {
    expect(newLocalId(['product', '42'], fixedIdSource(1000))).toBe('product-42-1000-012345');
  });
});
