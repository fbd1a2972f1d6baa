// Runs in headless Chromium: the real dispatcher, store and list refresher on IndexedDB.
//  1. Offline catch-up: N messages across 200 conversations handed to `getOfflines`, timed until the list
//     shows every conversation with its final badge; beside a raw IndexedDB insert of the same rows.
//  2. Live ingest: frames pushed at a steady rate for a while, each decoded and dispatched; per message the
//     time from frame arrival to the list showing it; beside raw IndexedDB inserts of the same rows, one
//     transaction each.
import { closeUserDb, currentDb, initUserDatabase, GroupService, UserService, type Row } from '@/core/db';
import { Dispatcher, Refresher, type InboundRecord } from '@/core/dispatch';
import { decodeServerFrame, encodeMessage } from '@/core/protocol/codec';

// The word index's tokenizer, for the raw baseline with a word index; older checkouts measured with this bench
// (BEFORE=...) have none, and that baseline is then left out.
const tokenizers = import.meta.glob<{ contentWords: (content: unknown) => string[] }>('@/core/db/word-tokens.ts');

const ME = 1;
const PEERS = 150;
const GROUPS = 50;
let nextId = 1_000_000;

function record(i: number, now: number): InboundRecord {
  const conversation = i % (PEERS + GROUPS);
  const group = conversation >= PEERS;
  return {
    id: String(nextId++),
    action: group ? '3' : '0',
    content: `消息 ${i} {微笑}`,
    sender: String(group ? 5000 + conversation : 100 + conversation),
    receiver: String(ME),
    extra: group ? String(100 + (i % PEERS)) : '',
    title: group ? JSON.stringify({ name: `成员${i % PEERS}` }) : '',
    format: '0',
    timestamp: now + i,
  };
}

async function seed(name: string): Promise<void> {
  await initUserDatabase(name);
  await UserService.insert(Array.from({ length: PEERS }, (_, i) => ({ id: 100 + i, name: `用户${i}`, disturb: 0 })));
  await GroupService.insert(Array.from({ length: GROUPS }, (_, i) => ({ id: 5000 + PEERS + i, uid: 100, name: `群${i}`, disturb: 0 })));
}

// The acknowledgement's round trip to the server (ACK_MS, 0 by default): the dispatcher must not make the list
// wait for it.
let ackMs = 0;
const answered = () => new Promise<{ code: number }>((resolve) => setTimeout(() => resolve({ code: 200 }), ackMs));

function rig(onList: (rows: Row[]) => void, offline: InboundRecord[] = []) {
  const refresher = new Refresher({ userId: () => ME, onList, onBadges: () => undefined });
  const dispatcher = new Dispatcher({
    session: () => ({ userId: ME, userName: '我' }),
    route: () => null,
    api: {
      receive: answered,
      receiveAll: answered,
      lookupOffline: async () => ({ code: 200, data: offline }),
    },
    emit: () => undefined,
    refresher,
  });
  return { dispatcher, refresher };
}

/** Messages rows as the dispatcher stores them, for the raw baseline. */
function rawRows(records: InboundRecord[]): Row[] {
  return records.map((r) => ({
    messageId: Number(r.id), type: r.action === '3' ? 'group' : 'chat', action: r.action, sender: Number(r.sender),
    receiver: ME, extra: Number(r.extra) || -1, name: 'x', alias: '', title: r.title, content: r.content, format: 0,
    unread: 1, loading: 1, fail: 0, readCount: 0, ageBegineTime: 0, appendixId: -1, age: 0, timestamp: r.timestamp,
    createtime: r.timestamp, quote: '', callTime: '', isLocal: 0,
  }));
}

/**
 * A raw Messages store: one index (the server id), or with `full` the store's own indexes (by the same
 * columns) and the word index's log beside it (one row per transaction with each message's keys, as the
 * store writes it), so the figures show what index upkeep and the word index cost without the store's code.
 */
function openRaw(name: string, full = false): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = () => {
      const store = request.result.createObjectStore('Messages', { keyPath: 'id', autoIncrement: true });
      store.createIndex('messageId', 'messageId', { unique: true });
      if (!full) return;
      store.createIndex('uuid', 'uuid');
      for (const cols of [['type', 'sender', 'receiver', 'timestamp'], ['type', 'sender', 'timestamp'], ['type', 'unread', 'receiver'], ['type', 'sender', 'unread']]) {
        store.createIndex(cols.join('+'), cols);
      }
      request.result.createObjectStore('MessageWordLog', { keyPath: 'seq', autoIncrement: true });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function rawInsert(db: IDBDatabase, rows: Row[], words?: (content: unknown) => string[]): Promise<void> {
  return new Promise((resolve, reject) => {
    const stores = words ? ['Messages', 'MessageWordLog'] : ['Messages'];
    const tx = db.transaction(stores, 'readwrite');
    const store = tx.objectStore('Messages');
    const changes: Row[] = [];
    let left = rows.length;
    for (const row of rows) {
      const put = store.put(row);
      if (!words) continue;
      put.onsuccess = () => {
        const keys = words(row.content);
        if (keys.length) changes.push({ id: put.result, type: row.type, sender: row.sender, receiver: row.receiver, words: keys, was: [] });
        if (--left === 0 && changes.length) tx.objectStore('MessageWordLog').add({ changes });
      };
    }
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
  });
}

/** Processor seconds of the whole browser so far (storage and renderer), from the harness; NaN without it. */
const cpu = async (): Promise<number> => {
  const mark = (window as unknown as { cpuMark?: () => Promise<number> }).cpuMark;
  return mark ? mark() : NaN;
};

/** Wall and processor time of some work, in milliseconds. */
async function timed(work: () => Promise<unknown>): Promise<{ ms: number; cpuMs: number }> {
  const c0 = await cpu();
  const t0 = performance.now();
  await work();
  const ms = performance.now() - t0;
  return { ms, cpuMs: ((await cpu()) - c0) * 1000 };
}

async function timedRaw(name: string, rows: Row[], full: boolean, words?: (content: unknown) => string[]) {
  const db = await openRaw(name, full);
  const time = await timed(() => rawInsert(db, rows, words));
  db.close();
  return time;
}

async function catchUp(count: number) {
  await seed(`ingest-catchup-${count}-${Date.now()}`);
  const records = Array.from({ length: count }, (_, i) => record(i, Date.now()));
  let lastList: Row[] = [];
  const { dispatcher, refresher } = rig((rows) => (lastList = rows), records);
  const store = await timed(async () => {
    await dispatcher.getOfflines();
    await refresher.request({ tabs: true, list: true });
  });
  const storeMs = store.ms;
  console.info(`catch-up of ${count}: ${(storeMs / 1000).toFixed(1)} s`);
  const badges = lastList.reduce((sum, r) => sum + Number(r.badge), 0);
  // The word log is folded into the index once the writes are quiet (older checkouts have no log).
  const wordLog = (currentDb() as unknown as { wordLog?: { fold(): Promise<void> } }).wordLog;
  const fold = wordLog ? await timed(() => wordLog.fold()) : { ms: NaN, cpuMs: NaN };
  closeUserDb();

  const rows = rawRows(records);
  const raw = await timedRaw(`ingest-raw-${count}-${Date.now()}`, rows, false);
  const rawIndexed = await timedRaw(`ingest-raw-indexed-${count}-${Date.now()}`, rows, true);
  const tokenizer = Object.values(tokenizers)[0];
  const contentWords = tokenizer ? (await tokenizer()).contentWords : null;
  const rawWords = contentWords ? await timedRaw(`ingest-raw-words-${count}-${Date.now()}`, rows, true, contentWords) : { ms: NaN, cpuMs: NaN };
  return {
    count, conversations: lastList.length, badges, storeMs, storeCpuMs: store.cpuMs, foldMs: fold.ms, foldCpuMs: fold.cpuMs,
    rawMs: raw.ms, rawCpuMs: raw.cpuMs,
    rawIndexedMs: rawIndexed.ms, rawIndexedCpuMs: rawIndexed.cpuMs, rawWordsMs: rawWords.ms, rawWordsCpuMs: rawWords.cpuMs,
  };
}

async function live(rate: number, seconds: number) {
  await seed(`ingest-live-${Date.now()}`);
  // Per conversation, the messages not shown yet: a message is shown once its conversation's row in the list
  // has reached its time (the row shows the latest message, so one list may show several at once).
  const pending = new Map<string, Array<{ time: number; arrival: number }>>();
  let waiting = 0;
  const latencies: number[] = [];
  const seenAt = (rows: Row[]) => {
    const now = performance.now();
    for (const row of rows) {
      const list = pending.get(`${row.type}:${row.sender}`);
      while (list?.length && list[0].time <= Number(row.updatetime)) {
        latencies.push(now - list.shift()!.arrival);
        waiting--;
      }
    }
  };
  const { dispatcher, refresher } = rig(seenAt);

  const total = Math.round(rate * seconds);
  const frames = Array.from({ length: total }, (_, i) => encodeMessage(record(i, Date.now()) as never));
  const c0 = await cpu();
  const t0 = performance.now();
  let sent = 0;
  await new Promise<void>((resolve) => {
    const tick = () => {
      const due = Math.min(total, Math.floor(((performance.now() - t0) / 1000) * rate) + 1);
      for (; sent < due; sent++) {
        const arrival = performance.now();
        const frame = decodeServerFrame(frames[sent]);
        if (frame.type !== 'message') continue;
        const m = frame.message;
        const key = `${m.action === '3' ? 'group' : 'chat'}:${m.sender}`;
        if (!pending.has(key)) pending.set(key, []);
        pending.get(key)!.push({ time: Number(m.timestamp), arrival });
        waiting++;
        void dispatcher.handleInbound(m as never);
      }
      if (sent < total) setTimeout(tick, 2);
      else resolve();
    };
    tick();
  });
  const deadline = performance.now() + 120_000;
  while (waiting > 0 && performance.now() < deadline) await refresher.request({ list: true });
  const elapsed = (performance.now() - t0) / 1000;
  const cpuMs = ((await cpu()) - c0) * 1000;
  console.info(`live: ${total} in ${elapsed.toFixed(1)} s`);
  await refresher.request({ list: false }); // let the last refresh finish before closing
  closeUserDb();

  // Baseline: the same rows, one raw transaction each, as fast as IndexedDB takes them.
  const raw = await openRaw(`ingest-live-raw-${Date.now()}`);
  const rows = rawRows(Array.from({ length: total }, (_, i) => record(i, Date.now())));
  const rawTime = await timed(async () => {
    for (const row of rows) await rawInsert(raw, [row]);
  });
  const rawPerSecond = total / (rawTime.ms / 1000);
  raw.close();

  latencies.sort((a, b) => a - b);
  const pct = (p: number) => latencies[Math.min(latencies.length - 1, Math.floor((p / 100) * latencies.length))];
  return {
    rate, seconds, total, elapsed, unseen: waiting, perSecond: total / elapsed, rawPerSecond,
    cpuMsPerMessage: cpuMs / total, rawCpuMsPerRow: rawTime.cpuMs / total,
    p50: pct(50), p90: pct(90), p99: pct(99), max: latencies[latencies.length - 1],
  };
}

declare global {
  interface Window {
    runIngestBench: (o: { sizes: number[]; rate: number; seconds: number; ack: number }) => Promise<unknown>;
  }
}

window.runIngestBench = async ({ sizes, rate, seconds, ack }) => {
  ackMs = ack;
  const catchUps = [];
  for (const size of sizes) catchUps.push(await catchUp(size));
  return { catchUps, live: await live(rate, seconds) };
};
