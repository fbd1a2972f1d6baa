// Runs in the page: fills a user store (with the word index) and a store of the old schema (without it) with the
// same generated history, then times the side panel's message search through the index beside a raw cursor
// scan of the same rows, and the old search (the store's `like` read of every row) where asked.
import Dexie from '@/node_modules/dexie';
import { closeUserDb, currentDb, initUserDatabase, MessageService, ReplyService, TABLES, wordIndexProgress } from '@/core/db';
import { storeDefinition } from '@/core/db/schema';
import { searchHits, searchMessages } from '@/features/conversations/search';
import { messageChunks, replyRows, type HistoryShape, type Row } from '../lib/history';

const ME = 1;
const now = () => performance.now();
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const usage = async () => (await navigator.storage.estimate()).usage ?? 0;

const req = <T>(r: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

function openRaw(name: string): Promise<IDBDatabase> {
  return req(indexedDB.open(name));
}

/** The baseline: every message read by one cursor, its content tested; the matching row ids in row order. */
function rawScan(db: IDBDatabase, text: string): Promise<number[]> {
  return new Promise((resolve, reject) => {
    const ids: number[] = [];
    const cursor = db.transaction('Messages', 'readonly').objectStore('Messages').openCursor();
    cursor.onerror = () => reject(cursor.error);
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) return resolve(ids);
      if (String(c.value.content).includes(text)) ids.push(c.value.id);
      c.continue();
    };
  });
}

/** Waits until the word log is folded into the key chunks (older clients have no log: nothing to wait for). */
async function foldWordLog(): Promise<void> {
  const db = currentDb() as unknown as { wordLog?: { fold(): Promise<void> } };
  await db.wordLog?.fold();
}

let shape: HistoryShape;
let replys: Row[] = [];
let indexedName = '';
let legacyName = '';

/** Whether the stores of this size are already there in full (a kept profile), so the fill can be skipped. */
async function filledBefore(size: number, withLegacy: boolean): Promise<boolean> {
  const names = (await indexedDB.databases()).map((d) => d.name);
  if (!names.includes('ovixWeb_' + indexedName) || (withLegacy && !names.includes('ovixWeb_' + legacyName))) return false;
  const db = await initUserDatabase(indexedName);
  if ((await db.table('Messages').count()) !== size || (await db.table('Replys').count()) === 0) return false;
  if (!withLegacy) return true;
  const legacy = await openRaw('ovixWeb_' + legacyName);
  try {
    return (await req(legacy.transaction('Messages').objectStore('Messages').count())) === size;
  } finally {
    legacy.close();
  }
}

/**
 * Fills the store of this size through the client (and, `withLegacy`, the same history into a store of the old
 * schema); with `reuse`, stores kept from an earlier run are taken as they are.
 */
async function fill(size: number, conversations: number, reuse: boolean, withLegacy: boolean) {
  shape = { messages: size, conversations, me: ME };
  indexedName = `benchIndexed${size}`;
  legacyName = `benchLegacy${size}`;
  closeUserDb();
  if (reuse && (await filledBefore(size, withLegacy))) {
    // A store kept from an older layout of the index is indexed again in the background first.
    const t = now();
    const state = currentDb().table('MessageWordsState');
    while (!(await state.get('Messages'))?.done) await new Promise((r) => setTimeout(r, 200));
    await foldWordLog();
    replys = await ReplyService.getListWithMsg({ receiver: ME });
    return { size, conversations, reused: true, reindexMs: now() - t };
  }
  closeUserDb();
  await Dexie.delete('ovixWeb_' + indexedName);
  await Dexie.delete('ovixWeb_' + legacyName);

  const before = await usage();
  let rawMs = 0;
  if (withLegacy) {
    const legacy = new Dexie('ovixWeb_' + legacyName);
    legacy.version(1).stores(Object.fromEntries(TABLES.map((t) => [t.name, storeDefinition(t)])));
    await legacy.open();
    for (const chunk of messageChunks(shape)) {
      const t = now();
      await legacy.transaction('rw', legacy.table('Messages'), () => legacy.table('Messages').bulkAdd(chunk));
      rawMs += now() - t;
    }
    await legacy.table('Replys').bulkAdd(replyRows(shape));
    legacy.close();
  }
  const afterLegacy = await usage();

  const db = await initUserDatabase(indexedName);
  let indexedMs = 0;
  for (const chunk of messageChunks(shape)) {
    const t = now();
    await db.transaction('rw', db.table('Messages'), () => db.table('Messages').bulkAdd(chunk));
    indexedMs += now() - t;
  }
  // The word log written with the messages is folded into the key chunks in the background: that is part of
  // what the index costs.
  const t = now();
  await foldWordLog();
  const foldMs = now() - t;
  await ReplyService.insert(replyRows(shape));
  replys = await ReplyService.getListWithMsg({ receiver: ME });
  const afterIndexed = await usage();

  let entries = 0;
  let keyChars = 0;
  const terms = new Set<string>();
  const wordRows = await db.table('MessagePostings').count();
  await db.table('MessagePostings').each((row: Row) => {
    entries += row.gaps.length;
    keyChars += row.term.length * row.gaps.length;
    terms.add(row.term);
  });
  return {
    size, conversations, rawMs, indexedMs, foldMs, wordRows, terms: terms.size, entries, keyChars,
    legacyBytes: afterLegacy - before, indexedBytes: afterIndexed - afterLegacy,
  };
}

async function timeQueries(queries: string[], rounds: number, rawRounds: number, withOldScan: boolean) {
  const raw = await openRaw('ovixWeb_' + indexedName);
  const out = [];
  try {
    for (const q of queries) {
      const indexMs: number[] = [];
      const openMs: number[] = [];
      const rawMs: number[] = [];
      const oldMs: number[] = [];
      let groups = 0;
      let hits = 0;
      let same = true;
      for (let i = 0; i < rounds; i++) {
        let t = now();
        const found = await searchMessages(q, replys, ME);
        indexMs.push(now() - t);
        // What choosing the first conversation then reads: its hits, newest first.
        t = now();
        if (found.length) await searchHits(found[0]);
        openMs.push(now() - t);
        if (i >= rawRounds) continue;
        t = now();
        const scanned = await rawScan(raw, q);
        rawMs.push(now() - t);
        if (withOldScan) {
          t = now();
          const rows = await MessageService.getTable({ content: { like: `%${q}%` } });
          rows.filter((m) => String(m.content).includes(q));
          oldMs.push(now() - t);
        }
        groups = found.length;
        hits = found.reduce((n, g) => n + g.hitIds.length, 0);
        // Every stored message here belongs to a listed conversation, so the hits are all the scan finds.
        const foundIds = found.flatMap((g) => g.hitIds).sort((a, b) => a - b);
        same &&= JSON.stringify(foundIds) === JSON.stringify(scanned);
      }
      out.push({ q, groups, hits, same, indexMs: median(indexMs), openMs: median(openMs), rawMs: median(rawMs), oldMs: oldMs.length ? median(oldMs) : null });
    }
  } finally {
    raw.close();
  }
  return out;
}

/** Opens the old-schema store as the client would after the update: indexed in the background meanwhile. */
async function upgradeLegacy(query: string) {
  closeUserDb();
  const t0 = now();
  await initUserDatabase(legacyName);
  const openMs = now() - t0;
  let t = now();
  const during = await searchMessages(query, replys, ME);
  const duringMs = now() - t;
  const progressAtSearch = wordIndexProgress();
  while (!wordIndexProgress()?.done) await new Promise((r) => setTimeout(r, 50));
  const indexMs = now() - t0;
  t = now();
  const after = await searchMessages(query, replys, ME);
  const afterMs = now() - t;
  const count = (gs: typeof during) => gs.reduce((n, g) => n + g.hitIds.length, 0);
  closeUserDb();
  await initUserDatabase(indexedName);
  return {
    openMs, duringMs, afterMs, indexMs, same: count(during) === count(after), hits: count(after),
    indexedAtSearch: progressAtSearch?.indexed ?? 0, total: shape.messages,
  };
}

Object.assign(window, { fillSearchBench: fill, timeSearchQueries: timeQueries, upgradeLegacyStore: upgradeLegacy, searchBenchReady: () => true });
