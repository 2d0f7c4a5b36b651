import type { KeyValueStore } from '../../storage/keyValue';
import type { SessionVault } from '../sessionVault';
import { generateDeviceKey, importDeviceSecret, newDeviceSecret } from './pinProof';

export const BROWSER_PROOF_KEY = 'pin-proof-key';

// Where this device's proof key comes from.
export type DeviceKeySource = () => Promise<CryptoKey | null>;

// Desktop: a random secret kept inside the host-sealed session; made on first use.
export function sealedSessionKey(vault: SessionVault): DeviceKeySource {
  return async () => {
    const stored = await vault.read();
    if (!stored) {
      return null;
    }
    let secret = stored.pinProofSecret;
    if (!secret) {
      secret = newDeviceSecret();
      await vault.write({ ...stored, pinProofSecret: secret });
    }
    return importDeviceSecret(secret);
  };
}

// Browser: a non-extractable HMAC key in the page's database. Script can use it, but nobody can
// read it out, and it is not in any file copied off the device.
export function browserDatabaseKey(database: KeyValueStore): DeviceKeySource {
  let cached: CryptoKey | null = null;
  return async () => {
    if (cached) return cached;
    const existing = await database.get(BROWSER_PROOF_KEY).catch(() => null);
    if (existing instanceof CryptoKey) {
      cached = existing;
      return cached;
    }
    const key = await generateDeviceKey();
    try {
      await database.set(BROWSER_PROOF_KEY, key);
    } catch {
      // Without a database the proof cannot outlive the page: offline PIN just stays off.
      return null;
    }
    cached = key;
    return key;
  };
}
