// Rounding used everywhere money or quantities are computed: to the nearest, halves up.
//
// Values within a relative 1e-9 of a half count as that half, because binary fractions turn
// sums like 0.1 × 35 into 3.4999999999999996 and a receipt must not lose a sum to that.
export function roundHalfUp(value: number): number {
  const floor = Math.floor(value);
  const tolerance = 1e-9 * Math.max(1, Math.abs(value));
  const rounded = value - floor + tolerance >= 0.5 ? floor + 1 : floor;
  return rounded === 0 ? 0 : rounded;
}

export function roundTo(value: number, decimals: number): number {
  if (decimals <= 0) {
    return roundHalfUp(value);
  }
  const scale = 10 ** decimals;
  return roundHalfUp(value * scale) / scale;
}

// Rounding up at a number of decimals, with the same tolerance against binary noise.
export function ceilTo(value: number, decimals: number): number {
  const scale = 10 ** Math.max(0, decimals);
  const scaled = value * scale;
  const tolerance = 1e-9 * Math.max(1, Math.abs(scaled));
  const nearest = Math.round(scaled);
  const ceiled = Math.abs(scaled - nearest) <= tolerance ? nearest : Math.ceil(scaled);
  return (ceiled === 0 ? 0 : ceiled) / scale;
}

// Cut (not rounded) to a number of decimals; typed amounts drop extra digits.
export function truncateTo(value: number, decimals: number): number {
  const scale = 10 ** Math.max(0, decimals);
  const scaled = value * scale;
  const tolerance = 1e-9 * Math.max(1, Math.abs(scaled));
  const nearest = Math.round(scaled);
  const cut = Math.abs(scaled - nearest) <= tolerance ? nearest : Math.trunc(scaled);
  return (cut === 0 ? 0 : cut) / scale;
}
