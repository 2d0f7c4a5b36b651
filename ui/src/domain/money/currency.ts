import { asList, asRecord, pick, toNumber } from '../shared/json';
import { formatSum, groupDigits, toMoney, type Money } from './money';
import { ceilTo, roundTo, truncateTo } from './rounding';

export type CurrencyCode = 'UZS' | 'USD' | 'RUB';

export const BASE_CURRENCY: CurrencyCode = 'UZS';
export const SUPPORTED_CURRENCIES: readonly CurrencyCode[] = ['UZS', 'USD', 'RUB'];

interface CurrencyInfo {
  symbol: string;
  decimals: number;
  // Shown on the cash count cards of a shift.
  name: string;
  defaultRate: number;
}

const CURRENCIES: Readonly<Record<CurrencyCode, CurrencyInfo>> = {
  UZS: { symbol: 'сум', decimals: 0, name: 'Сум', defaultRate: 1 },
  USD: { symbol: '$', decimals: 2, name: 'Доллар', defaultRate: 12600 },
  RUB: { symbol: '₽', decimals: 2, name: 'Рубль', defaultRate: 140 },
};

export interface CurrencyConfig {
  baseCurrency: CurrencyCode;
  multiCurrencyEnabled: boolean;
  salesCurrency: CurrencyCode;
  incomingCurrency: CurrencyCode;
  supportedCurrencies: CurrencyCode[];
  // Sum per one unit of the currency.
  rates: Readonly<Record<CurrencyCode, number>>;
}

export const DEFAULT_CURRENCY_CONFIG: CurrencyConfig = {
  baseCurrency: BASE_CURRENCY,
  multiCurrencyEnabled: false,
  salesCurrency: BASE_CURRENCY,
  incomingCurrency: BASE_CURRENCY,
  supportedCurrencies: [...SUPPORTED_CURRENCIES],
  rates: { UZS: 1, USD: CURRENCIES.USD.defaultRate, RUB: CURRENCIES.RUB.defaultRate },
};

export function isCurrencyCode(value: unknown): value is CurrencyCode {
  return typeof value === 'string' && (SUPPORTED_CURRENCIES as readonly string[]).includes(value);
}

// Trimmed and upper-cased; anything else than the three known codes falls back.
export function normaliseCurrency(value: unknown, fallback: CurrencyCode = BASE_CURRENCY): CurrencyCode {
  const code = typeof value === 'string' ? value.trim().toUpperCase() : '';
  return isCurrencyCode(code) ? code : fallback;
}

export function currencyDecimals(currency: CurrencyCode): number {
  return CURRENCIES[currency].decimals;
}

export function currencySymbol(currency: CurrencyCode): string {
  return CURRENCIES[currency].symbol;
}

export function currencyName(currency: CurrencyCode): string {
  return CURRENCIES[currency].name;
}

export function roundInCurrency(amount: number, currency: CurrencyCode): number {
  return Number.isFinite(amount) ? roundTo(amount, currencyDecimals(currency)) : 0;
}

function positiveRate(value: unknown): number | undefined {
  const rate = toNumber(value);
  return rate !== undefined && rate > 0 ? rate : undefined;
}

export function mapCurrencyConfig(json: unknown): CurrencyConfig {
  const record = asRecord(json);
  const rates = asRecord(record.rates);
  const multiCurrencyEnabled = record.multiCurrencyEnabled === true;
  const baseCurrency = normaliseCurrency(record.baseCurrency);
  const supported = asList(record.supportedCurrencies)
    .map((code) => normaliseCurrency(code, baseCurrency))
    .filter((code, index, all) => all.indexOf(code) === index);
  return {
    baseCurrency,
    multiCurrencyEnabled,
    // With multi-currency off the till sells only in the base currency.
    salesCurrency: multiCurrencyEnabled ? normaliseCurrency(record.salesCurrency, baseCurrency) : baseCurrency,
    incomingCurrency: normaliseCurrency(record.incomingCurrency, baseCurrency),
    supportedCurrencies: supported.length > 0 ? supported : [...SUPPORTED_CURRENCIES],
    rates: {
      UZS: 1,
      USD: positiveRate(pick(record, 'usdToUzsRate') ?? rates.USD) ?? CURRENCIES.USD.defaultRate,
      RUB: positiveRate(pick(record, 'rubToUzsRate') ?? rates.RUB) ?? CURRENCIES.RUB.defaultRate,
    },
  };
}

// The currencies a till takes cash in and offers for payment, base first.
export function acceptedCurrencies(config: CurrencyConfig): CurrencyCode[] {
  if (!config.multiCurrencyEnabled) {
    return [config.baseCurrency];
  }
  const others = config.supportedCurrencies.filter((code) => code !== config.baseCurrency);
  return [config.baseCurrency, ...others];
}

export function configuredRate(currency: CurrencyCode, config: Pick<CurrencyConfig, 'rates'>): number {
  return currency === BASE_CURRENCY ? 1 : config.rates[currency];
}

// A given line or payment rate when it is positive, else the configured one.
export function effectiveRate(currency: CurrencyCode, config: Pick<CurrencyConfig, 'rates'>, rate?: number | null): number {
  if (currency === BASE_CURRENCY) {
    return 1;
  }
  return rate !== undefined && rate !== null && Number.isFinite(rate) && rate > 0 ? rate : configuredRate(currency, config);
}

// Base money to an amount in the currency at a rate (sum per unit).
export function fromBase(amount: number, currency: CurrencyCode, rate: number): number {
  if (currency === BASE_CURRENCY) {
    return toMoney(amount);
  }
  if (!(rate > 0)) {
    return amount;
  }
  return Math.max(0, roundTo(amount / rate, currencyDecimals(currency)));
}

// Rounded up: how much of the currency is needed to cover a base amount.
export function fromBaseRoundedUp(amount: number, currency: CurrencyCode, rate: number): number {
  if (currency === BASE_CURRENCY) {
    return ceilTo(amount, 0);
  }
  if (!(rate > 0)) {
    return amount;
  }
  return Math.max(0, ceilTo(amount / rate, currencyDecimals(currency)));
}

export function toBase(amount: number, currency: CurrencyCode, rate: number): Money {
  const rounded = roundInCurrency(amount, currency);
  return currency === BASE_CURRENCY ? toMoney(rounded) : toMoney(rounded * (rate > 0 ? rate : 1));
}

// "12 500 сум", "$12,50", "$12", "1 400 ₽".
export function formatMoney(amount: number, currency: CurrencyCode = BASE_CURRENCY): string {
  if (currency === BASE_CURRENCY) {
    return formatSum(amount);
  }
  const rounded = roundInCurrency(amount, currency);
  const sign = rounded < 0 ? '-' : '';
  const absolute = Math.abs(rounded);
  const whole = Number.isInteger(absolute);
  const [integer = '0', fraction = ''] = (whole ? String(absolute) : absolute.toFixed(2)).split('.');
  const text = groupDigits(integer) + (whole ? '' : `,${fraction}`);
  return currency === 'USD' ? `${sign}$${text}` : `${sign}${text} ₽`;
}

const MAX_INTEGER_DIGITS = 12;

// What a cash amount field keeps of typed text: blanks removed and a comma read as a dot; for
// sum only digits without leading zeros, otherwise two decimals at most. Extra digits are
// dropped, not rounded: "1 234,567" in dollars is 1234.56.
export function cleanAmountText(text: string, currency: CurrencyCode): string {
  const compact = text.replace(/\s+/g, '').replace(/,/g, '.');
  const decimals = currencyDecimals(currency);
  const [rawInteger = '', ...rest] = compact.split('.');
  const integer = rawInteger.replace(/\D/g, '').replace(/^0+(?=\d)/, '').slice(0, MAX_INTEGER_DIGITS);
  if (decimals === 0 || rest.length === 0) {
    return integer;
  }
  const fraction = rest.join('').replace(/\D/g, '').slice(0, decimals);
  return `${integer || '0'}.${fraction}`;
}

export function parseAmountText(text: string, currency: CurrencyCode): number {
  const cleaned = cleanAmountText(text, currency);
  const value = Number(cleaned);
  return cleaned === '' || !Number.isFinite(value) ? 0 : truncateTo(value, currencyDecimals(currency));
}
