// Readers for backend JSON. The backend sends ids as numbers or texts, numbers sometimes as
// texts, and a few fields under snake_case aliases; records are mapped once on arrival with these.

export type JsonRecord = Readonly<Record<string, unknown>>;

// A plain object: not null, not a list. The one test of it; code that builds on the object gets a
// writable view, readers the read-only one (isRecord).
export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const isRecord: (value: unknown) => value is JsonRecord = isObject;

export function asRecord(value: unknown): JsonRecord {
  return isObject(value) ? value : {};
}

export function asList(value: unknown): readonly unknown[] {
  return Array.isArray(value) ? value : [];
}

// The first of the keys whose value is neither undefined nor null.
export function pick(record: JsonRecord, ...keys: string[]): unknown {
  for (const key of keys) {
    const value = record[key];
    if (value !== undefined && value !== null) {
      return value;
    }
  }
  return undefined;
}

// A finite number from a number or a numeric text; anything else is undefined.
export function toNumber(value: unknown): number | undefined {
  if (typeof value === 'number') {
    return Number.isFinite(value) ? value : undefined;
  }
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim());
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

export function numberOr(value: unknown, fallback: number): number {
  return toNumber(value) ?? fallback;
}

export function textOr(value: unknown, fallback = ''): string {
  if (typeof value === 'string') {
    return value;
  }
  if (typeof value === 'number' && Number.isFinite(value)) {
    return String(value);
  }
  return fallback;
}

// Ids are held as texts; an empty or missing id is null.
export function idOrNull(value: unknown): string | null {
  const text = textOr(value).trim();
  return text === '' ? null : text;
}

export function textList(value: unknown): string[] {
  return asList(value)
    .map((entry) => textOr(entry).trim())
    .filter((entry) => entry !== '');
}
