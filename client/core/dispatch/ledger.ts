// Failed attempts at handling a record, by record. A record whose handler fails is not acknowledged, so the
// server offers it again with the next offline list; one that keeps failing is set aside after a few tries
// instead of coming back for ever. Kept across reloads where the window gives it a place to live.

export interface DeliveryLedger {
  /** Counts one more failure of the record and answers how many there have been. */
  failed(key: string): number;
  /** The record went through (or was set aside): its count is dropped. */
  forget(key: string): void;
}

/** Tries before a record that keeps failing is set aside. */
export const MAX_ATTEMPTS = 3;
const LIMIT = 500;

export const recordKey = (r: { action: unknown; id: unknown }) => `${String(r.action)}:${String(r.id)}`;

/** A ledger over a key-value place (local storage in a window, a map in tests). */
export function createLedger(place: { get(): string | null; set(value: string): void } | null = null): DeliveryLedger {
  let counts: Record<string, number> = {};
  try {
    const saved = JSON.parse(place?.get() ?? '{}');
    if (saved && typeof saved === 'object' && !Array.isArray(saved)) counts = saved;
  } catch {
    counts = {};
  }
  const save = () => {
    const keys = Object.keys(counts);
    for (const key of keys.slice(0, Math.max(0, keys.length - LIMIT))) delete counts[key];
    try {
      place?.set(JSON.stringify(counts));
    } catch {
      // the count stays in memory
    }
  };
  return {
    failed(key) {
      counts[key] = (Number(counts[key]) || 0) + 1;
      save();
      return counts[key];
    },
    forget(key) {
      if (!(key in counts)) return;
      delete counts[key];
      save();
    },
  };
}
