// Receipt numbers ("Чек 3") only tell the open and parked receipts of one till apart; they are
// not sale numbers.
const PREFIX = 'Чек ';

export function receiptNumberText(value: number): string {
  return `${PREFIX}${value}`;
}

// The trailing digits of a number; null when it has none.
export function receiptNumberValue(number: string | null | undefined): number | null {
  const match = /(\d+)\s*$/.exec(number ?? '');
  if (!match?.[1]) {
    return null;
  }
  const value = Number(match[1]);
  return Number.isSafeInteger(value) && value > 0 ? value : null;
}

// The smallest positive number no parked receipt uses.
export function nextReceiptNumber(usedNumbers: Iterable<string>): string {
  const used = new Set<number>();
  for (const number of usedNumbers) {
    const value = receiptNumberValue(number);
    if (value !== null) {
      used.add(value);
    }
  }
  let candidate = 1;
  while (used.has(candidate)) {
    candidate += 1;
  }
  return receiptNumberText(candidate);
}

// Ascending by number; numbers without digits last; equal numbers by when they were opened.
export function compareReceiptNumbers(
  a: { number: string; createdAt: string },
  b: { number: string; createdAt: string },
): number {
  const left = receiptNumberValue(a.number) ?? Number.POSITIVE_INFINITY;
  const right = receiptNumberValue(b.number) ?? Number.POSITIVE_INFINITY;
  if (left !== right) {
    return left < right ? -1 : 1;
  }
  if (a.createdAt === b.createdAt) {
    return 0;
  }
  return a.createdAt < b.createdAt ? -1 : 1;
}
