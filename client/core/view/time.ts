// Time labels of the conversation list, bubbles and time lines (`UtilTime`).

export type TimeInput = number | string | Date | null | undefined;

const DAY_PARTS: Array<[maxHour: number, label: string]> = [
  [10, '早上'],
  [14, '中午'],
  [18, '下午'],
  [23, '晚上'],
];
const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

/** Reads a time: a 10-digit number (or digit text) is seconds, other numbers milliseconds; dates as text. */
export function toDate(time: TimeInput): Date | null {
  if (time === null || time === undefined || time === '') return null;
  if (time instanceof Date) return Number.isNaN(time.getTime()) ? null : time;
  let ms: number;
  if (typeof time === 'number' || /^\d+$/.test(time)) {
    ms = Number(time);
    if (String(Math.trunc(Math.abs(ms))).length === 10) ms *= 1000;
  } else {
    const text = time.includes('-') && !time.includes('T') ? time.replace(/-/g, '/') : time;
    ms = new Date(text).getTime();
  }
  const date = new Date(ms);
  return Number.isFinite(ms) && !Number.isNaN(date.getTime()) ? date : null;
}

/**
 * Fills a pattern: the first run of each of y, m, d, h, M, s becomes year, month, day, hour (24 h), minute and
 * second, padded to the run's length ("yy" gives the last two digits of the year). Unreadable time gives "".
 */
export function timeFormat(time: TimeInput, format = 'yyyy-mm-dd'): string {
  const date = toDate(time);
  if (!date) return '';
  const values: Record<string, number> = {
    y: date.getFullYear(),
    m: date.getMonth() + 1,
    d: date.getDate(),
    h: date.getHours(),
    M: date.getMinutes(),
    s: date.getSeconds(),
  };
  let out = format;
  for (const key of Object.keys(values)) {
    out = out.replace(new RegExp(`${key}+`), (run) => {
      const value = String(values[key]);
      if (key === 'y' && run.length === 2) return value.slice(-2);
      return value.padStart(run.length, '0');
    });
  }
  return out;
}

const startOfDay = (d: Date, offsetDays = 0) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + offsetDays);

function partOfDay(hour: number): string {
  return DAY_PARTS.find(([max]) => hour <= max)?.[1] ?? '晚上';
}

/**
 * The relative label of a time: today ("早上 08:05"), yesterday ("昨天  23:10"), this week ("周二 09:00"), this
 * year ("03月05日 09:00"), else the caller's pattern. Day boundaries are local midnights; a time exactly at
 * midnight belongs to the day before (00:00 today reads "昨天  00:00").
 */
export function timeFrom(time: TimeInput, format: string | false = 'yyyy-mm-dd', now: number = Date.now()): string {
  const date = toDate(time);
  if (!date) return '';
  const t = date.getTime();
  const today = startOfDay(new Date(now));
  const todayStart = today.getTime();
  const tomorrowStart = startOfDay(today, 1).getTime();
  const yesterdayStart = startOfDay(today, -1).getTime();
  const clock = timeFormat(date, 'hh:MM');

  if (t > todayStart && t <= tomorrowStart) return `${partOfDay(date.getHours())} ${clock}`;
  if (t > yesterdayStart && t <= todayStart) return `昨天  ${clock}`;
  if (t <= yesterdayStart) {
    const weekStart = startOfDay(today, -((today.getDay() + 6) % 7)).getTime();
    if (t >= weekStart) return `${WEEKDAYS[date.getDay()]} ${clock}`;
    if (date.getFullYear() === today.getFullYear()) return timeFormat(date, 'mm月dd日 hh:MM');
  }
  return format === false ? '' : timeFormat(date, format);
}

export const UtilTime = { timeFrom, timeFormat };
