const LOCAL_PREFIX = /^local-/i;

// The number printed after "#". Sales made offline carry a local number until the backend gives
// them one, so such numbers are read from the id instead, which stays stable across reprints.
export function receiptNumberText(sale: { id?: string | null; number?: string | null }): string {
  const number = (sale.number ?? '').replace(/^#/, '');
  if (number !== '' && !LOCAL_PREFIX.test(number)) {
    return number;
  }
  return numberFromId(sale.id ?? '');
}

function numberFromId(id: string): string {
  if (id === '') {
    return '—';
  }
  if (/^\d+$/.test(id)) {
    return id;
  }
  const server = /^sale-(\d+)$/.exec(id);
  if (server) {
    return server[1] ?? id;
  }
  const local = /^local-sale-(\d+)/.exec(id);
  if (local) {
    const lastSix = (local[1] ?? '').slice(-6);
    return lastSix.startsWith('0') ? lastSix.replace(/^0+(?=\d)/, '') : lastSix;
  }
  const tail = id.slice(id.lastIndexOf('-') + 1);
  if (tail !== '' && !LOCAL_PREFIX.test(tail) && tail.length <= 8) {
    return tail.toUpperCase();
  }
  return id.slice(-6).toUpperCase();
}
