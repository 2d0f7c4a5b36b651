import { mapSale, type Sale } from '../checkout/saleRecord';
import { asRecord } from '../shared/json';

// A sale as the receipt journal and the offline copy hold it: the backend's sale, or one this
// till recorded while the backend was away and still has to send.
export interface JournalSale extends Sale {
  offlinePending: boolean;
}

export function mapJournalSale(json: unknown): JournalSale {
  return { ...mapSale(json), offlinePending: asRecord(json).offlinePending === true };
}

// A sale the backend answered with: it is on the server.
export const journalSaleOf = (sale: Sale): JournalSale => ({ ...sale, offlinePending: false });
