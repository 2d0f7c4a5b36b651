import { asRecord, idOrNull, numberOr, textOr } from '../shared/json';

export interface LoyaltyCard {
  id: string;
  cardNumber: string;
  tier: string;
  bonusBalance: number;
  discountPercent: number;
  clientId: string | null;
  clientName: string;
}

export const DEFAULT_CARD_TIER = 'Стандарт';
export const DEFAULT_CARD_DISCOUNT_PERCENT = 5;
export const CARD_NUMBER_REQUIRED = 'Укажите номер карты';

export function mapLoyaltyCard(json: unknown): LoyaltyCard {
  const record = asRecord(json);
  return {
    id: textOr(record.id),
    cardNumber: textOr(record.cardNumber),
    tier: textOr(record.tier) || DEFAULT_CARD_TIER,
    bonusBalance: numberOr(record.bonusBalance, 0),
    discountPercent: numberOr(record.discountPercent, 0),
    clientId: idOrNull(record.clientId),
    clientName: textOr(record.clientName),
  };
}

export type CardNumberResult = { ok: true; cardNumber: string } | { ok: false; error: string };

// Card numbers are typed or scanned with stray blanks; the card is found without them.
export function normaliseCardNumber(text: string): CardNumberResult {
  const cardNumber = text.replace(/\s+/g, '');
  return cardNumber === '' ? { ok: false, error: CARD_NUMBER_REQUIRED } : { ok: true, cardNumber };
}

export interface NewLoyaltyCard {
  cardNumber: string;
  tier?: string;
  discountPercent?: number;
  clientId?: string | null;
}

// The body of a card creation; the backend keys clients by number.
export function loyaltyCardRequestBody(card: NewLoyaltyCard) {
  const clientId = card.clientId ? Number(card.clientId) : NaN;
  return {
    cardNumber: card.cardNumber,
    tier: card.tier || DEFAULT_CARD_TIER,
    discountPercent: card.discountPercent ?? DEFAULT_CARD_DISCOUNT_PERCENT,
    clientId: Number.isFinite(clientId) ? clientId : null,
  };
}
