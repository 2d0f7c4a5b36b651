// Offline PIN proofs. A 4-digit PIN has ten thousand values, so no hash of it alone can stay
// secret: the proof is a slow salted derivation of the PIN, sealed with an HMAC under a secret
// of this device that never sits beside the proofs. A copied offline-data file alone cannot be
// checked against any PIN.

// Version-tagged: proofs made under another prefix never match.
export const PROOF_PREFIX = 'verbix-pos-pin-v2:';
export const PROOF_ITERATIONS = 150_000;

export interface PinProof {
  v: typeof PROOF_PREFIX;
  iterations: number;
  salt: string;
  proof: string;
}

const encoder = new TextEncoder();

function toHex(bytes: ArrayBuffer | Uint8Array): string {
  return Array.from(bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes), (byte) =>
    byte.toString(16).padStart(2, '0'),
  ).join('');
}

function fromHex(hex: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(new ArrayBuffer(hex.length / 2));
  for (let i = 0; i < bytes.length; i += 1) {
    bytes[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  }
  return bytes;
}

async function derive(
  subtle: SubtleCrypto,
  pin: string,
  userId: string,
  salt: Uint8Array<ArrayBuffer>,
  iterations: number,
  deviceKey: CryptoKey,
): Promise<string> {
  const material = await subtle.importKey('raw', encoder.encode(pin), 'PBKDF2', false, ['deriveBits']);
  const saltWithUser = new Uint8Array([...encoder.encode(PROOF_PREFIX + userId + ':'), ...salt]);
  const stretched = await subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: saltWithUser, iterations }, material, 256);
  return toHex(await subtle.sign('HMAC', deviceKey, stretched));
}

export async function makePinProof(
  pin: string,
  userId: string,
  deviceKey: CryptoKey,
  options: { iterations?: number; crypto?: Crypto } = {},
): Promise<PinProof> {
  const crypto = options.crypto ?? globalThis.crypto;
  const salt = crypto.getRandomValues(new Uint8Array(new ArrayBuffer(16)));
  const iterations = options.iterations ?? PROOF_ITERATIONS;
  return { v: PROOF_PREFIX, iterations, salt: toHex(salt), proof: await derive(crypto.subtle, pin, userId, salt, iterations, deviceKey) };
}

export function isPinProof(value: unknown): value is PinProof {
  if (typeof value !== 'object' || value === null) return false;
  const proof = value as Record<string, unknown>;
  return (
    proof.v === PROOF_PREFIX &&
    typeof proof.iterations === 'number' &&
    proof.iterations > 0 &&
    typeof proof.salt === 'string' &&
    /^([0-9a-f]{2})+$/.test(proof.salt) &&
    typeof proof.proof === 'string'
  );
}

export async function verifyPinProof(
  pin: string,
  userId: string,
  deviceKey: CryptoKey,
  stored: unknown,
  crypto: Crypto = globalThis.crypto,
): Promise<boolean> {
  if (!isPinProof(stored) || !/^\d{4}$/.test(pin)) {
    return false;
  }
  const candidate = await derive(crypto.subtle, pin, userId, fromHex(stored.salt), stored.iterations, deviceKey);
  // Same length by construction; compare every character anyway.
  let difference = candidate.length ^ stored.proof.length;
  for (let i = 0; i < candidate.length; i += 1) {
    difference |= candidate.charCodeAt(i) ^ (stored.proof.charCodeAt(i) || 0);
  }
  return difference === 0;
}

// The device key as the HMAC key, never extractable once imported.
export function importDeviceSecret(secretHex: string, crypto: Crypto = globalThis.crypto): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', fromHex(secretHex), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
}

export function newDeviceSecret(crypto: Crypto = globalThis.crypto): string {
  return toHex(crypto.getRandomValues(new Uint8Array(32)));
}

export function generateDeviceKey(crypto: Crypto = globalThis.crypto): Promise<CryptoKey> {
  return crypto.subtle.generateKey({ name: 'HMAC', hash: 'SHA-256', length: 256 }, false, ['sign']);
}
