// The shift screen's period picker. The current shift runs from its opening to its close (or to
// now); day ranges run from the first day's 00:00:00.000 to the last day's 23:59:59.999 in the
// till's local time.

export type PeriodPreset = 'shift' | 'today' | 'yesterday' | 'last7' | 'last30' | 'thisMonth' | 'lastMonth';

export const PERIOD_LABELS: Readonly<Record<PeriodPreset, string>> = {
  // First and the default: a second shift of the day must not count the first one's sales.
  shift: 'Текущая смена',
  today: 'Сегодня',
  yesterday: 'Вчера',
  last7: 'Последние 7 дней',
  last30: 'Последние 30 дней',
  thisMonth: 'Этот месяц',
  lastMonth: 'Последний месяц',
};

export interface Period {
  // Epoch milliseconds, both ends included.
  from: number;
  to: number;
}

function startOfDay(year: number, month: number, day: number): number {
  return new Date(year, month, day, 0, 0, 0, 0).getTime();
}

function endOfDay(year: number, month: number, day: number): number {
  return new Date(year, month, day, 23, 59, 59, 999).getTime();
}

export function dayRange(firstDay: Date, lastDay: Date): Period {
  return {
    from: startOfDay(firstDay.getFullYear(), firstDay.getMonth(), firstDay.getDate()),
    to: endOfDay(lastDay.getFullYear(), lastDay.getMonth(), lastDay.getDate()),
  };
}

export interface ShiftTimes {
  openedAt: string;
  closedAt: string | null;
}

// From the opening to the close, or to now while the shift is open.
export function shiftSpan(shift: ShiftTimes, now: Date): Period {
  const opened = Date.parse(shift.openedAt);
  const closed = shift.closedAt === null ? Number.NaN : Date.parse(shift.closedAt);
  return { from: Number.isFinite(opened) ? opened : now.getTime(), to: Number.isFinite(closed) ? closed : now.getTime() };
}

// Without a shift, the current shift's preset covers today.
export function presetPeriod(preset: PeriodPreset, now: Date, shift: ShiftTimes | null = null): Period {
  const year = now.getFullYear();
  const month = now.getMonth();
  const day = now.getDate();
  switch (preset) {
    case 'shift':
      return shift ? shiftSpan(shift, now) : dayRange(now, now);
    case 'today':
      return dayRange(now, now);
    case 'yesterday':
      return dayRange(new Date(year, month, day - 1), new Date(year, month, day - 1));
    case 'last7':
      return dayRange(new Date(year, month, day - 6), now);
    case 'last30':
      return dayRange(new Date(year, month, day - 29), now);
    case 'thisMonth':
      return dayRange(new Date(year, month, 1), now);
    case 'lastMonth':
      return dayRange(new Date(year, month - 1, 1), new Date(year, month, 0));
  }
}

export function isWithin(period: Period, isoTime: string): boolean {
  const time = Date.parse(isoTime);
  return Number.isFinite(time) && time >= period.from && time <= period.to;
}
