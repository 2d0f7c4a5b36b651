import { describe, expect, it } from 'vitest';
import { mapLoyaltyRule, withCategoryNames } from './loyaltyRule';
import { isRuleValidAt } from './ruleValidity';

// Moments given as Tashkent wall-clock time (UTC+5, no summer time). 2024-05-03 is a Friday.
const tashkent = (local: string) => new Date(`${local}+05:00`);
const rule = (fields: Record<string, unknown>) => mapLoyaltyRule({ id: 1, name: 'Правило', ...fields });

describe('rule validity', () => {
  it.each<[string, Record<string, unknown>, string, boolean]>([
    ['overnight window belongs to the evening it opened: Saturday 01:30 is Friday night', { startTime: '22:00', endTime: '02:00', daysOfWeek: [5] }, '2024-05-04T01:30', true],
    ['Friday 01:30 is Thursday night', { startTime: '22:00', endTime: '02:00', daysOfWeek: [5] }, '2024-05-03T01:30', false],
    ['overnight window at its start', { startTime: '22:00', endTime: '02:00' }, '2024-05-03T22:00', true],
    ['overnight window at its end', { startTime: '22:00', endTime: '02:00' }, '2024-05-03T02:00', true],
    ['overnight window in the afternoon', { startTime: '22:00', endTime: '02:00' }, '2024-05-03T15:00', false],
    ['day window, inclusive', { startTime: '09:00', endTime: '18:00' }, '2024-05-03T18:00', true],
    ['day window, a minute late', { startTime: '09:00', endTime: '18:00' }, '2024-05-03T18:01', false],
    ['only a start', { startTime: '09:00' }, '2024-05-03T08:59', false],
    ['only an end', { endTime: '12:00' }, '2024-05-03T11:00', true],
    ['Sunday is day 7', { daysOfWeek: [7] }, '2024-05-05T12:00', true],
    ['Monday after an overnight Sunday', { startTime: '23:00', endTime: '01:00', daysOfWeek: [7] }, '2024-05-06T00:30', true],
    ['within the dates', { startsAt: '2024-05-01', endsAt: '2024-05-03' }, '2024-05-03T23:59', true],
    ['after the last date', { startsAt: '2024-05-01', endsAt: '2024-05-03' }, '2024-05-04T00:00', false],
    ['the first date begins at midnight in the rule’s zone', { startsAt: '2024-05-04' }, '2024-05-04T00:30', true],
    ['switched off', { active: false }, '2024-05-03T12:00', false],
    ['a zone the runtime does not know', { timezone: 'Mars/Olympus' }, '2024-05-03T12:00', false],
  ])('%s', (_name, fields, local, expected) => {
    expect(isRuleValidAt(rule(fields), tashkent(local), '2')).toBe(expected);
  });

  it('judges time in the rule’s zone, not the till’s', () => {
    const moscow = rule({ startTime: '09:00', endTime: '10:00', timezone: 'Europe/Moscow' });
    // 11:30 in Tashkent is 09:30 in Moscow.
    expect(isRuleValidAt(moscow, tashkent('2024-05-03T11:30'), null)).toBe(true);
  });

  it('applies only in the branches it lists', () => {
    const branchRule = rule({ branchIds: [2, 5] });
    expect(isRuleValidAt(branchRule, tashkent('2024-05-03T12:00'), '5')).toBe(true);
    expect(isRuleValidAt(branchRule, tashkent('2024-05-03T12:00'), '3')).toBe(false);
    expect(isRuleValidAt(branchRule, tashkent('2024-05-03T12:00'), null)).toBe(false);
  });

  it('names categories instead of ids, keeping unknown ids', () => {
    const [named] = withCategoryNames([rule({ categoryIds: [4, 99] })], [{ id: '4', name: 'Розы' }]);
    expect(named?.categoryIds).toEqual(['Розы', '99']);
  });
});
