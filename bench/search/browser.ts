// Runs in the page: fills a user store (with the word index) and a store of the old schema (without it) with the
// same generated history, then times the side panel's message search through the index beside a raw cursor
// scan of the same rows, and the old search (the store's `like` read of every row) where asked.
import Dexie from '@/node_modules/dexie';
import { closeUserDb, initUserDatabase, MessageService, ReplyService, TABLES, wordIndexProgress } from '@/core/db';
import { storeDefinition } from '@/core/db/schema';
import { searchMessages } from '@/features/conversations/search';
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

let shape: HistoryShape;
let replys: Row[] = [];
let indexedName = '';
let legacyName = '';

async function fill(size: number, conversations: number) {
  shape = { messages: size, conversations, me: ME };
  indexedName = `benchIndexed${size}`;
  legacyName = `benchLegacy${size}`;
  closeUserDb();
  await Dexie.delete('ovixWeb_' + indexedName);
  await Dexie.delete('ovixWeb_' + legacyName);

  const before = await usage();
  const legacy = new Dexie('ovixWeb_' + legacyName);
  legacy.version(1).stores(Object.fromEntries(TABLES.map((t) => [t.name, storeDefinition(t)])));
  await legacy.open();
  let rawMs = 0;
  for (const chunk of messageChunks(shape)) {
    const t = now();
    await legacy.transaction('rw', legacy.table('Messages'), () => legacy.table('Messages').bulkAdd(chunk));
    rawMs += now() - t;
  }
  await legacy.table('Replys').bulkAdd(replyRows(shape));
  legacy.close();
  const afterLegacy = await usage();

  const db = await initUserDatabase(indexedName);
  let indexedMs = 0;
  for (const chunk of messageChunks(shape)) {
    const t = now();
    await db.transaction('rw', db.table('Messages'), () => db.table('Messages').bulkAdd(chunk));
    indexedMs += now() - t;
  }
  await ReplyService.insert(replyRows(shape));
  replys = await ReplyService.getListWithMsg({ receiver: ME });
  const afterIndexed = await usage();

  let entries = 0;
  let keyChars = 0;
  const wordRows = await db.table('MessageWords').count();
  await db.table('MessageWords').each((row: Row) => {
    entries += row.words.length;
    for (const w of row.words) keyChars += w.length;
  });
  return {
    size, conversations, rawMs, indexedMs, wordRows, entries, keyChars,
    legacyBytes: afterLegacy - before, indexedBytes: afterIndexed - afterLegacy,
  };
}

async function timeQueries(queries: string[], rounds: number, withOldScan: boolean) {
  const raw = await openRaw('ovixWeb_' + indexedName);
  const out = [];
  try {
    for (const q of queries) {
      const indexMs: number[] = [];
      const rawMs: number[] = [];
      const oldMs: number[] = [];
      let groups = 0;
      let hits = 0;
      let same = true;
      for (let i = 0; i < rounds; i++) {
        let t = now();
        const found = await searchMessages(q, replys, ME);
        indexMs.push(now() - t);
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
        hits = found.reduce((n, g) => n + g.hits.length, 0);
        // Every stored message here belongs to a listed conversation, so the hits are all the scan finds.
        const foundIds = found.flatMap((g) => g.hits.map((h) => h.id)).sort((a, b) => a - b);
        same &&= JSON.stringify(foundIds) === JSON.stringify(scanned);
      }
      out.push({ q, groups, hits, same, indexMs: median(indexMs), rawMs: median(rawMs), oldMs: oldMs.length ? median(oldMs) : null });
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
  const count = (gs: typeof during) => gs.reduce((n, g) => n + g.hits.length, 0);
  closeUserDb();
  await initUserDatabase(indexedName);
  return {
    openMs, duringMs, afterMs, indexMs, same: count(during) === count(after), hits: count(after),
    indexedAtSearch: progressAtSearch?.indexed ?? 0, total: shape.messages,
  };
}

Object.assign(window, { fillSearchBench: fill, timeSearchQueries: timeQueries, upgradeLegacyStore: upgradeLegacy, searchBenchReady: () => true });
