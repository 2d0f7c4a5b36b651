// The width a sale's receipt is laid out at on the till: the printer set on this device when it
// is a plausible roll width, else the branch's, else the narrow roll.
export function salePrintWidthMm(deviceWidthMm: number | null | undefined, settingsWidthMm: number | null | undefined): number {
  const plausible = (width: number | null | undefined): width is number =>
    typeof width === 'number' && width >= 48 && width <= 120;
  if (plausible(deviceWidthMm)) {
    return deviceWidthMm;
  }
  return plausible(settingsWidthMm) ? settingsWidthMm : 58;
}
