import { describe, expect, it } from 'vitest';
import { createFakeBridge } from '../../../test/fakeBridge';
import { createHostChannel } from '../channel';
import { storageCommands } from './storage';

describe('offline data write', () => {
  it.each<[string, unknown]>([
    ['a document', { queue: [{ clientSaleId: 'sale-1', total: 15000 }], note: 'Роза' }],
    // JSON.stringify(undefined) is not JSON; the host must still get a document.
    ['undefined, stored as null', undefined],
  ])('sends %s as JSON text over the binary path', async (_name, value) => {
    const fake = createFakeBridge(() => ({ path: '/data/offline-data.json' }));
    const storage = storageCommands(createHostChannel(() => fake.bridge));

    await expect(storage.writeOfflineData(value)).resolves.toEqual({ path: '/data/offline-data.json' });
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]).toMatchObject({ name: 'offline_data_write', args: {} });
    expect(JSON.parse(new TextDecoder().decode(fake.calls[0]?.bytes))).toEqual(value ?? null);
  });
});
