import type { LoyaltyRule } from './loyaltyRule';

interface ZonedMoment {
  // YYYY-MM-DD
  date: string;
  // 1 = Monday … 7 = Sunday
  weekday: number;
  minutes: number;
}

const WEEKDAYS: Readonly<Record<string, number>> = { Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6, Sun: 7 };

// The wall clock of a time zone at a moment; null for a zone the runtime does not know.
function zonedMoment(moment: Date, timeZone: string): ZonedMoment | null {
  let parts: Intl.DateTimeFormatPart[];
  try {
    parts = new Intl.DateTimeFormat('en-US', {
      timeZone,
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      weekday: 'short',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    }).formatToParts(moment);
  } catch {
    return null;
  }
  const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((entry) => entry.type === type)?.value ?? '';
  const weekday = WEEKDAYS[part('weekday')];
  if (weekday === undefined) {
    return null;
  }
  return {
    date: `${part('year')}-${part('month')}-${part('day')}`,
    weekday,
    minutes: Number(part('hour')) * 60 + Number(part('minute')),
  };
}

// "HH:MM" to minutes after midnight; empty or malformed is null.
function clockMinutes(text: string): number | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text);
  if (!match) {
    return null;
  }
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

function previousDay(date: string, weekday: number): { date: string; weekday: number } {
  const day = new Date(`${date}T00:00:00Z`);
  day.setUTCDate(day.getUTCDate() - 1);
  return { date: day.toISOString().slice(0, 10), weekday: weekday === 1 ? 7 : weekday - 1 };
}

// Whether the rule's time window contains the moment; after midnight inside an overnight
// window the rule's day is the day the window opened.
function timeWindow(rule: LoyaltyRule, now: ZonedMoment): { inside: boolean; date: string; weekday: number } {
  const start = clockMinutes(rule.startTime);
  const end = clockMinutes(rule.endTime);
  const today = { date: now.date, weekday: now.weekday };
  if (start !== null && end !== null) {
    if (start > end) {
      const inside = !(now.minutes > end && now.minutes < start);
      const afterMidnight = inside && now.minutes <= end;
      return { inside, ...(afterMidnight ? previousDay(now.date, now.weekday) : today) };
    }
    return { inside: now.minutes >= start && now.minutes <= end, ...today };
  }
  if (start !== null) {
    return { inside: now.minutes >= start, ...today };
  }
  if (end !== null) {
    return { inside: now.minutes <= end, ...today };
  }
  return { inside: true, ...today };
}

// Whether the rule works at this till at this moment, judged in the rule's own time zone.
export function isRuleValidAt(rule: LoyaltyRule, moment: Date, branchId: string | null): boolean {
  if (!rule.active) {
    return false;
  }
  if (rule.branchIds.length > 0 && (branchId === null || !rule.branchIds.includes(branchId))) {
    return false;
  }
  const now = zonedMoment(moment, rule.timezone);
  if (now === null) {
    return false;
  }
  const window = timeWindow(rule, now);
  if (!window.inside) {
    return false;
  }
  if (rule.startsAt !== '' && window.date < rule.startsAt) {
    return false;
  }
  if (rule.endsAt !== '' && window.date > rule.endsAt) {
    return false;
  }
  return rule.daysOfWeek.length === 0 || rule.daysOfWeek.includes(window.weekday);
}
