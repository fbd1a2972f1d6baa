// Background upkeep of the word index: folding the word log into the key chunks, and indexing the messages of a
// store from before the current layout. Both run in transactions of their own, a slice at a time, so the store
// stays responsive; each slice is whole or not at all.
import type Dexie from 'dexie';
import { changeChunks, chunkEntries, CHUNK_ENTRIES, packChunk, type MessageKey, type PostingChunk, type TermChange } from './word-postings';
import { MESSAGES, POSTINGS, WORD_LOG, WORDS_STATE, messageKey, type IndexState, type WordChange, type WordLogRow } from './word-index';
import { contentWords } from './word-tokens';

/**
 * What a run of changes does to each term, in the order they were made: a message loses every key it had
 * along the way and then has the keys of its last change.
 */
export function termChanges(changes: Iterable<WordChange>): Map<string, TermChange> {
  const last = new Map<number, WordChange>();
  const lost = new Map<number, Set<string>>();
  for (const c of changes) {
    last.set(c.id, c);
    if (!c.was.length) continue;
    const words = lost.get(c.id) ?? new Set<string>();
    for (const w of c.was) words.add(w);
    lost.set(c.id, words);
  }
  const terms = new Map<string, TermChange>();
  const of = (term: string) => {
    let t = terms.get(term);
    if (!t) terms.set(term, (t = { remove: new Set(), add: new Map() }));
    return t;
  };
  for (const [id, words] of lost) for (const w of words) of(w).remove.add(id);
  for (const c of last.values()) {
    const key: MessageKey = { id: c.id, type: c.type, sender: c.sender, receiver: c.receiver };
    for (const w of c.words) of(w).add.set(c.id, key);
  }
  return terms;
}

/**
 * Where the chunks stand: every row id in them is at most `above`; `stamp` changes with every write to them, so
 * a folder can tell whether the last chunks it remembers are still the last. Cleared with the chunks.
 */
interface PostingsState {
  name: typeof POSTINGS;
  above: number;
  stamp: number;
}
const newStamp = () => Math.random();

/**
 * The last chunk of recently folded terms, as this folder wrote it: new messages of a term are appended to it
 * without reading it back. Valid while nobody else has written chunks since (`stamp` unchanged).
 */
class LastChunks {
  stamp = -1;
  private readonly byTerm = new Map<string, PostingChunk>();
  private entries = 0;

  get(term: string): PostingChunk | undefined {
    return this.byTerm.get(term);
  }

  remember(chunk: PostingChunk): void {
    this.forget(chunk.term);
    if (chunk.gaps.length >= CHUNK_ENTRIES) return;
    // Bounded (a few MiB): forgetting only costs a new chunk for a term.
    if (this.entries + chunk.gaps.length > 200_000) this.clear();
    this.byTerm.set(chunk.term, chunk);
    this.entries += chunk.gaps.length;
  }

  forget(term: string): void {
    this.entries -= this.byTerm.get(term)?.gaps.length ?? 0;
    this.byTerm.delete(term);
  }

  clear(): void {
    this.byTerm.clear();
    this.entries = 0;
  }
}

const pieces = (term: string, from: number, entries: MessageKey[]) => {
  const out: PostingChunk[] = [];
  for (let i = 0; i < entries.length; i += CHUNK_ENTRIES) out.push(packChunk(term, i === 0 ? from : entries[i].id, entries.slice(i, i + CHUNK_ENTRIES)));
  return out;
};

/**
 * Applies the changes to the stored chunks; call inside a read-write transaction over MessagePostings and the
 * state. New messages (row ids above every id in the chunks) of a term go after its chunks without reading
 * them: onto its last chunk when `last` knows it, else into a new one. Other changes rewrite the chunks that
 * hold the row ids they change.
 */
async function applyChanges(db: Dexie, changes: Iterable<WordChange>, last = new LastChunks()): Promise<void> {
  const postings = db.table(POSTINGS);
  const state = db.table(WORDS_STATE);
  const at: PostingsState = (await state.get(POSTINGS)) ?? { name: POSTINGS, above: 0, stamp: 0 };
  if (last.stamp !== at.stamp) last.clear();
  const put: PostingChunk[] = [];
  const drop: Array<[string, number]> = [];
  let above = at.above;
  await Promise.all(
    [...termChanges(changes)].map(async ([term, change]) => {
      let low = Infinity;
      let high = -Infinity;
      for (const id of [...change.remove, ...change.add.keys()]) {
        low = Math.min(low, id);
        high = Math.max(high, id);
      }
      above = Math.max(above, high);
      if (!change.remove.size && low > at.above) {
        const added = [...change.add.values()].sort((a, b) => a.id - b.id);
        const tail = last.get(term);
        const written = tail ? pieces(term, tail.from, [...chunkEntries(tail), ...added]) : pieces(term, added[0].id, added);
        put.push(...written);
        last.remember(written[written.length - 1]);
        return;
      }
      last.forget(term);
      // The chunks from the one holding the lowest changed row id up to the highest.
      const read: PostingChunk[] = await postings
        .where(':id')
        .between([term, -Infinity], [term, high], true, true)
        .reverse()
        .until((c: PostingChunk) => c.from <= low, true)
        .toArray();
      const out = changeChunks(term, read.reverse(), change);
      put.push(...out.put);
      for (const from of out.drop) drop.push([term, from]);
    }),
  );
  if (drop.length) await postings.bulkDelete(drop);
  if (put.length) await postings.bulkPut(put);
  last.stamp = newStamp();
  await state.put({ name: POSTINGS, above, stamp: last.stamp } satisfies PostingsState);
}

/** Changes folded per transaction (whole log rows: a catch-up writes one per batch, live messages one each). */
const FOLD_CHANGES = 2000;

/** Folds the oldest rows of the word log into the chunks; resolves with the messages' changes folded (0: empty). */
async function mergeWordLog(db: Dexie, last?: LastChunks): Promise<number> {
  const log = db.table(WORD_LOG);
  return db.transaction('rw', [log, db.table(POSTINGS), db.table(WORDS_STATE)], async () => {
    let taken = 0;
    const rows: WordLogRow[] = await log
      .toCollection()
      .until((row: WordLogRow) => {
        if (taken >= FOLD_CHANGES) return true;
        taken += row.changes.length;
        return false;
      })
      .toArray();
    if (!rows.length) return 0;
    const changes = rows.flatMap((r) => r.changes);
    await applyChanges(db, changes, last);
    await log.bulkDelete(rows.map((r) => r.seq!));
    return changes.length;
  });
}

/** Folds the whole log, a slice per transaction; ends quietly when the store is closed meanwhile. */
export async function mergeAllWordLog(db: Dexie, last?: LastChunks): Promise<void> {
  try {
    while (db.isOpen() && (await mergeWordLog(db, last)) > 0) await new Promise((resolve) => setTimeout(resolve, 0));
  } catch (error) {
    if (db.isOpen()) throw error;
  }
}

export interface IndexProgress {
  indexed: number;
  total: number;
  done: boolean;
}

const CHUNK = 2000;

/** Records chunks written outside a fold: row ids up to `above` are in them, and remembered last chunks are stale. */
async function noteNewChunks(db: Dexie, above: number): Promise<void> {
  const state = db.table(WORDS_STATE);
  const at: PostingsState = (await state.get(POSTINGS)) ?? { name: POSTINGS, above: 0, stamp: 0 };
  await state.put({ name: POSTINGS, above: Math.max(at.above, above), stamp: newStamp() } satisfies PostingsState);
}

/**
 * The chunks of a run of messages read in row id order, above every row id indexed before: new chunks after
 * the stored ones, so nothing needs reading. Holds only while the log is not folded meanwhile.
 */
function newChunks(rows: Array<Record<string, any>>): PostingChunk[] {
  const byTerm = new Map<string, MessageKey[]>();
  for (const row of rows) {
    const key = messageKey(row.id, row);
    for (const w of contentWords(row.content)) {
      const list = byTerm.get(w);
      if (list) list.push(key);
      else byTerm.set(w, [key]);
    }
  }
  const out: PostingChunk[] = [];
  for (const [term, entries] of byTerm) {
    for (let i = 0; i < entries.length; i += CHUNK_ENTRIES) out.push(packChunk(term, entries[i].id, entries.slice(i, i + CHUNK_ENTRIES)));
  }
  return out;
}

/**
 * Puts the messages stored before the current layout of the index into it, oldest first, a chunk per
 * transaction, and reports after each. Ends quietly when the store is closed meanwhile. The word log must not be
 * folded until it is done (`WordLogFolder.after`): messages logged meanwhile are indexed here too, and folding
 * their log later finds them in place.
 */
export async function indexStoredMessages(db: Dexie, onProgress: (p: IndexProgress) => void = () => {}): Promise<void> {
  const messages = db.table(MESSAGES);
  const postings = db.table(POSTINGS);
  const state = db.table(WORDS_STATE);
  try {
    let current: IndexState = (await state.get(MESSAGES)) ?? { name: MESSAGES, upTo: 0, done: false };
    if (current.done) return;
    let total = await messages.count();
    let indexed = await messages.where(':id').belowOrEqual(current.upTo).count();
    while (!current.done && db.isOpen()) {
      current = await db.transaction('rw', [messages, postings, state], async () => {
        const from: IndexState = (await state.get(MESSAGES)) ?? { name: MESSAGES, upTo: 0, done: false };
        const rows: Array<Record<string, any>> = await messages.where(':id').above(from.upTo).limit(CHUNK).toArray();
        await postings.bulkPut(newChunks(rows));
        if (rows.length) await noteNewChunks(db, rows[rows.length - 1].id);
        indexed += rows.length;
        const next = { name: MESSAGES, upTo: rows.length ? rows[rows.length - 1].id : from.upTo, done: rows.length < CHUNK };
        await state.put(next);
        return next;
      });
      // Rows written meanwhile may join the count.
      total = Math.max(total, indexed);
      onProgress({ indexed, total, done: current.done });
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  } catch (error) {
    if (db.isOpen()) throw error;
  }
}

/**
 * When to fold the log: once writes have been quiet for a while (a catch-up is not slowed by it), or at once when
 * many changes wait (a search reads every waiting change).
 */
export class WordLogFolder {
  private waiting = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running: Promise<void> | null = null;
  private ready: Promise<unknown> = Promise.resolve();
  private readonly last = new LastChunks();

  constructor(
    private readonly db: Dexie,
    private readonly quietMs = 5000,
    private readonly enough = 20_000,
  ) {}

  /** A write logged this many changes. */
  logged(changes: number): void {
    this.waiting += changes;
    clearTimeout(this.timer);
    if (this.waiting >= this.enough) void this.fold();
    else this.timer = setTimeout(() => void this.fold(), this.quietMs);
  }

  /** Folds nothing before `work` (the indexing of an upgraded store) has ended. */
  after(work: Promise<unknown>): void {
    this.ready = work.catch(() => undefined);
  }

  /** Folds everything logged so far (and what is logged meanwhile). */
  fold(): Promise<void> {
    clearTimeout(this.timer);
    this.waiting = 0;
    if (this.running) return this.running;
    this.running = this.ready
      .then(() => mergeAllWordLog(this.db, this.last))
      .catch((e) => console.warn('消息索引整理失败', e))
      .finally(() => (this.running = null));
    return this.running;
  }
}
