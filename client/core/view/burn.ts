// Burn after reading: the times offered, the countdown and its label.

interface BurnTime {
  label: string;
  seconds: number;
}

export const BURN_TIMES: readonly BurnTime[] = [
  { label: '5秒', seconds: 5 },
  { label: '10秒', seconds: 10 },
  { label: '30秒', seconds: 30 },
  { label: '一分钟', seconds: 60 },
  { label: '5分钟', seconds: 300 },
  { label: '10分钟', seconds: 600 },
  { label: '30分钟', seconds: 1800 },
  { label: '1小时', seconds: 3600 },
  { label: '6小时', seconds: 21600 },
  { label: '一天', seconds: 86400 },
  { label: '一周', seconds: 604800 },
  { label: '15天', seconds: 1296000 },
  { label: '30天', seconds: 2592000 },
  { label: '关', seconds: 0 },
];

/** The editor's placeholder while a burn time is set ("" when none). */
export function burnPlaceholder(seconds: number): string {
  const time = BURN_TIMES.find((t) => t.seconds === seconds && t.seconds > 0);
  return time ? `将在${time.label}后删除` : '';
}

/**
 * Seconds left before a message burns, or null while its countdown has not started (no `age`, or not read yet).
 * Never more than `age`, so a clock that runs behind the start time cannot lengthen it.
 */
export function burnRemaining(age: number, ageBegineTime: number, now: number = Date.now()): number | null {
  if (!(age > 0) || !(ageBegineTime > 0)) return null;
  return Math.min(age, age - (now - ageBegineTime) / 1000);
}

/** True once a started countdown has run out (the message is then deleted). */
export function isBurnt(remaining: number | null): boolean {
  return remaining !== null && remaining < 1;
}

/** The countdown beside a bubble: "0s", "12s", "3min+", "5h+", "1w+" or "2d+". */
export function burnLabel(remaining: number): string {
  if (remaining < 1) return '0s';
  if (remaining < 60) return `${Math.ceil(remaining)}s`;
  if (remaining < 3600) return `${Math.ceil(remaining / 60)}min+`;
  if (remaining < 86400) return `${Math.ceil(remaining / 3600)}h+`;
  if (remaining === 604800) return '1w+';
  return `${Math.ceil(remaining / 86400)}d+`;
}
