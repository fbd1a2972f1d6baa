// A read receipt can overtake the answer to the send it is about: the peer names the server id while our row
// still carries its provisional id, so the receipt finds nothing to mark. Receipts are therefore also kept here
// for a short while, keyed by server id, and the send applies one when its id lands. Bounded in size and age.

interface EarlyReceipt {
  /** The peer (one-to-one) or group the receipt came from; only a send to that party may use it. */
  from: number;
  /** How many receipts named the id: one per reader in a group. */
  readers: number;
  at: number;
}

const KEEP_MS = 60_000;
const MAX_IDS = 1_000;
const receipts = new Map<number, EarlyReceipt>();

export function noteReceipts(ids: readonly number[], from: number, now: number): void {
  for (const id of ids) {
    const seen = receipts.get(id);
    receipts.delete(id);
    const readers = seen && seen.from === from ? seen.readers + 1 : 1;
    receipts.set(id, { from, readers, at: now });
  }
  // Oldest first (insertion order): drop what is stale or over the bound.
  for (const [id, receipt] of receipts) {
    if (receipts.size <= MAX_IDS && now - receipt.at <= KEEP_MS) break;
    receipts.delete(id);
  }
}

/** The receipts that named `id`, sent by `from`, if any arrived lately; each is handed out once. */
export function takeReceipt(id: number, from: number, now: number): EarlyReceipt | null {
  const receipt = receipts.get(id);
  if (!receipt || receipt.from !== from) return null;
  receipts.delete(id);
  return now - receipt.at <= KEEP_MS ? receipt : null;
}
