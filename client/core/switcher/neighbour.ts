// Moving through the conversation list from the keyboard: the next or previous entry, or the next or previous
// one with unread messages (searched round the list, so the last unread one is reached from anywhere).

/**
 * The entry `step` away from `current` (-1 when none is open: the first entry going down, the last going up);
 * null at either end. With `wanted`, the nearest entry in that direction that passes it, round the list.
 */
export function neighbour<T>(list: readonly T[], current: number, step: 1 | -1, wanted?: (entry: T) => boolean): T | null {
  const n = list.length;
  if (!n) return null;
  if (!wanted) {
    const next = current < 0 ? (step > 0 ? 0 : n - 1) : current + step;
    return next >= 0 && next < n ? list[next] : null;
  }
  const start = current < 0 ? (step > 0 ? -1 : n) : current;
  for (let k = 1; k <= n; k++) {
    const at = (((start + step * k) % n) + n) % n;
    if (at !== current && wanted(list[at])) return list[at];
  }
  return null;
}
