// Receipt numbers of the journal the till holds. Sales recorded offline get numbers after the
// highest one in use, in the order they were made; server sales without a number take their
// all-digit id.

export interface NumberedSale {
  id: string;
  number: string;
  createdAt: string;
}

function numberOf(value: string): number | null {
  const text = value.trim().replace(/^#/, '');
  return /^\d+$/.test(text) && Number(text) > 0 ? Number(text) : null;
}

const isServerNumber = (id: string) => /^\d+$/.test(id);
const needsIdAsNumber = (sale: NumberedSale) => numberOf(sale.number) === null && isServerNumber(sale.id);

// Returns null when nothing changed.
export function renumberSales<T extends NumberedSale>(sales: readonly T[]): T[] | null {
  let highest = 0;
  for (const sale of sales) {
    highest = Math.max(highest, numberOf(sale.number) ?? 0);
    if (isServerNumber(sale.id)) highest = Math.max(highest, Number(sale.id));
  }
  const time = (sale: NumberedSale) => {
    const at = Date.parse(sale.createdAt);
    return Number.isNaN(at) ? 0 : at;
  };
  const unnumberedLocal = sales
    .map((sale, index) => ({ sale, index }))
    .filter((entry) => entry.sale.id.startsWith('local-') && numberOf(entry.sale.number) === null)
    .sort((a, b) => time(a.sale) - time(b.sale) || a.index - b.index);
  if (unnumberedLocal.length === 0 && !sales.some(needsIdAsNumber)) return null;
  const next = [...sales];
  for (const { sale, index } of unnumberedLocal) {
    highest += 1;
    next[index] = { ...sale, number: String(highest) };
  }
  next.forEach((sale, index) => {
    if (needsIdAsNumber(sale)) next[index] = { ...sale, number: sale.id };
  });
  return next;
}
