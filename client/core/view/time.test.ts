import { describe, expect, it } from 'vitest';
import { timeFormat, timeFrom, toDate } from './time';

// Wednesday 2026-06-17 15:30 local time.
const now = new Date(2026, 5, 17, 15, 30).getTime();
const at = (month: number, day: number, h: number, m: number, year = 2026) => new Date(year, month - 1, day, h, m).getTime();

describe('timeFrom', () => {
  it.each([
    ['00:01 today is morning', at(6, 17, 0, 1), '早上 00:01'],
    ['10:59 is still morning', at(6, 17, 10, 59), '早上 10:59'],
    ['noon', at(6, 17, 12, 5), '中午 12:05'],
    ['afternoon', at(6, 17, 15, 0), '下午 15:00'],
    ['evening', at(6, 17, 21, 45), '晚上 21:45'],
    ['00:00 today counts as yesterday', at(6, 17, 0, 0), '昨天  00:00'],
    ['yesterday', at(6, 16, 8, 3), '昨天  08:03'],
    ['earlier this week (Monday)', at(6, 15, 9, 0), '周一 09:00'],
    ['last Sunday is not this week', at(6, 14, 9, 0), '06月14日 09:00'],
    ['earlier this year', at(1, 1, 0, 30), '01月01日 00:30'],
    ['last year falls back to the pattern', at(12, 31, 23, 0, 2025), '2025年12月31日'],
  ])('%s', (_what, time, label) => {
    expect(timeFrom(time, 'yyyy年mm月dd日', now)).toBe(label);
  });

  it('reads a 10-digit time as seconds', () => {
    expect(timeFrom(Math.floor(at(6, 17, 9, 7) / 1000), 'yyyy', now)).toBe('早上 09:07');
  });

  it('gives an empty label for unreadable times', () => {
    expect(timeFrom('not a time', 'yyyy', now)).toBe('');
    expect(timeFrom(undefined, 'yyyy', now)).toBe('');
  });
});

describe('timeFormat', () => {
  const t = new Date(2026, 2, 5, 7, 8, 9).getTime();
  it.each([
    ['yyyy-mm-dd', '2026-03-05'],
    ['yyyy年mm月dd日 hh:MM:ss', '2026年03月05日 07:08:09'],
    ['yy/m/d h:M', '26/3/5 7:8'],
    ['hh:MM', '07:08'],
  ])('%s', (pattern, expected) => {
    expect(timeFormat(t, pattern)).toBe(expected);
  });

  it.each([
    ['10-digit number as seconds', Math.floor(t / 1000)],
    ['digits as text', String(t)],
    ['a date with dashes', '2026-03-05 07:08:09'],
  ])('reads %s', (_what, input) => {
    expect(toDate(input)?.getTime()).toBe(t);
  });
});
