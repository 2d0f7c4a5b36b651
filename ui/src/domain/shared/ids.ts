// Ids the till makes itself. The sources of time and randomness are handed in, so the rules stay
// pure and tests can fix them; the app passes Date.now, crypto.randomUUID and Math.random.
export interface IdSource {
  now(): number;
  // A random UUID, or null where the runtime has none (plain HTTP pages on old webviews).
  uuid(): string | null;
  // A number in [0, 1).
  random(): number;
}

export function randomBase36(length: number, source: IdSource): string {
  let text = '';
  for (let index = 0; index < length; index += 1) {
    text += Math.floor(source.random() * 36).toString(36);
  }
  return text;
}

// "{prefix}-{uuid}", or "{prefix}-{time in base 36}-{8 random}-{8 random}" without a UUID source.
export function newClientId(prefix: string, source: IdSource): string {
  const uuid = source.uuid();
  if (uuid) {
    return `${prefix}-${uuid}`;
  }
  return [prefix, source.now().toString(36), randomBase36(8, source), randomBase36(8, source)].join('-');
}

// "{kind}-{source id}-{time ms}-{6 random}" for receipt lines; parked receipts leave out the source id.
export function newLocalId(parts: readonly string[], source: IdSource): string {
  return [...parts, String(source.now()), randomBase36(6, source)].join('-');
}

export function isoTime(ms: number): string {
  return new Date(ms).toISOString();
}

// A predictable source for tests and previews: a fixed clock that the caller may move, UUIDs
// counted up, and "random" digits that run 0, 1, 2 … z and around again.
export function fixedIdSource(startMs: number, options: { uuids?: boolean } = {}): IdSource & { advance(ms: number): void } {
  let now = startMs;
  let counter = 0;
  let digit = 0;
  return {
    now: () => now,
    uuid: () => (options.uuids === false ? null : `00000000-0000-4000-8000-${String(++counter).padStart(12, '0')}`),
    random: () => (digit++ % 36) / 36,
    advance: (ms: number) => {
      now += ms;
    },
  };
}
