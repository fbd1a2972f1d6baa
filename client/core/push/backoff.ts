// Reconnect delays. The first retry after a drop is quick (15-30 ms), so a brief server restart costs nothing;
// consecutive failures then back off exponentially with jitter up to 0.8-1.6 s: a returning server has its
// clients back within 2 s, an attempt that fails costs the waiting page next to nothing, and the jitter keeps
// the clients of a returning server from arriving all at once.

const FIRST_RETRY_MIN_MS = 15;
const FIRST_RETRY_SPAN_MS = 16;
const BACKOFF_BASE_MS = 500;
export const BACKOFF_CAP_MS = 1_600;

/** Delay before the next attempt, given how many attempts in a row have already failed. */
export function reconnectDelay(failures: number, random: () => number = Math.random): number {
  if (failures <= 0) return FIRST_RETRY_MIN_MS + Math.floor(random() * FIRST_RETRY_SPAN_MS);
  const ceiling = Math.min(BACKOFF_CAP_MS, BACKOFF_BASE_MS * 2 ** (failures - 1));
  // Equal jitter: half the ceiling fixed, half random, so delays stay spread but never collapse to zero.
  return Math.round(ceiling / 2 + (random() * ceiling) / 2);
}
