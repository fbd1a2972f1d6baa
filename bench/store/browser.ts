// Runs in the page: fills a user store with 100,000 messages over 1,000 conversations, then times three reads
// through the store (index planner, queue, joins) and the same reads written by hand against raw IndexedDB
// on the very same database.
import {
  closeUserDb,
  initUserDatabase,
  InitializeTable,
  MessageService,
  ReplyService,
} from '../../client/core/db/index';

const ME = 1;
const CHATS = 800;
const GROUPS = 200;
const PER_CONVERSATION = 100;
const PAGE = 20;

type Row = Record<string, any>;

function seedRows() {
  const messages: Row[] = [];
  const replys: Row[] = [];
  let id = 0;
  let time = 1_700_000_000_000;
  const conversations: Array<{ type: string; peer: number }> = [];
  for (let i = 0; i < CHATS; i++) conversations.push({ type: 'chat', peer: 1000 + i });
  for (let i = 0; i < GROUPS; i++) conversations.push({ type: 'group', peer: 5000 + i });
  // Messages of all conversations interleave in time, as they do in real use.
  for (let round = 0; round < PER_CONVERSATION; round++) {
    for (const c of conversations) {
      id += 1;
      time += 7;
      const mine = (id * 7919) % 3 === 0;
      const group = c.type === 'group';
      messages.push({
        id,
        messageId: 9_000_000_000 + id,
        isLocal: 0,
        appendixId: -1,
        type: c.type,
        action: group ? '3' : '0',
        name: mine ? 'me' : `user ${c.peer}`,
        format: 0,
        sender: group ? c.peer : mine ? ME : c.peer,
        receiver: group ? ME : mine ? c.peer : ME,
        extra: group ? (mine ? ME : 10_000 + (id % 50)) : -1,
        title: '',
        content: `message ${id} in ${c.type} ${c.peer}`,
        unread: round >= PER_CONVERSATION - 3 && !mine ? 1 : 0,
        readCount: 0,
        loading: 0,
        fail: 0,
        age: 0,
        ageBegineTime: 0,
        timestamp: time,
        createtime: time,
      });
    }
  }
  const latest = new Map<string, Row>();
  for (const m of messages) latest.set(`${m.type}:${m.type === 'group' ? m.sender : m.sender === ME ? m.receiver : m.sender}`, m);
  let rid = 0;
  for (const c of conversations) {
    const m = latest.get(`${c.type}:${c.peer}`)!;
    rid += 1;
    replys.push({
      id: rid, sender: c.peer, receiver: ME, type: c.type, action: c.type === 'group' ? '3' : '0', name: `peer ${c.peer}`,
      messageId: m.messageId, badge: 0, show: 0, top: rid % 97 === 0 ? 1 : 0, disturb: 0, remove: 0,
      timestamp: m.timestamp, createtime: m.timestamp, updatetime: m.timestamp,
    });
  }
  return { messages, replys };
}

// ---- raw IndexedDB versions of the same reads ----

const req = <T>(r: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

const top = (): IDBValidKey => [[]];

function takePrev(index: IDBIndex, range: IDBKeyRange, n: number): Promise<Row[]> {
  return new Promise((resolve, reject) => {
    const out: Row[] = [];
    const cursorReq = index.openCursor(range, 'prev');
    cursorReq.onerror = () => reject(cursorReq.error);
    cursorReq.onsuccess = () => {
      const cursor = cursorReq.result;
      if (!cursor || out.length >= n) return resolve(out);
      out.push(cursor.value);
      cursor.continue();
    };
  });
}

async function rawFirstPage(db: IDBDatabase, peer: number) {
  const tx = db.transaction(['Messages', 'Chatappendixs'], 'readonly');
  const index = tx.objectStore('Messages').index('[type+sender+receiver+timestamp]');
  const mine = IDBKeyRange.bound(['chat', ME, peer, -Infinity], ['chat', ME, peer, top()]);
  const theirs = IDBKeyRange.bound(['chat', peer, ME, -Infinity], ['chat', peer, ME, top()]);
  const [a, b, rowsA, rowsB] = await Promise.all([
    req(index.count(mine)),
    req(index.count(theirs)),
    takePrev(index, mine, PAGE),
    takePrev(index, theirs, PAGE),
  ]);
  const rows = [...rowsA, ...rowsB].sort((x, y) => y.timestamp - x.timestamp || y.id - x.id).slice(0, PAGE);
  const appendixes = tx.objectStore('Chatappendixs');
  const data = await Promise.all(
    rows.map(async (r) => {
      if (r.appendixId < 0) return { ...r };
      const ap = await req(appendixes.get(r.appendixId));
      return ap ? { ...r, Chatappendixsid: ap.id, Chatappendixsuuid: ap.uuid, Chatappendixscontent: ap.content } : { ...r };
    }),
  );
  return { count: a + b, data };
}

const COLLIDING = ['id', 'sender', 'receiver', 'type', 'action', 'alias', 'age', 'messageId', 'name', 'timestamp', 'createtime', 'updatetime'];

async function rawConversationList(db: IDBDatabase) {
  const tx = db.transaction(['Replys', 'Messages'], 'readonly');
  const replys = await req(
    tx.objectStore('Replys').index('[receiver+top+updatetime]').getAll(IDBKeyRange.bound([ME, -Infinity, -Infinity], [ME, top(), top()])),
  );
  replys.reverse();
  const byMessageId = tx.objectStore('Messages').index('messageId');
  return Promise.all(
    replys.map(async (r) => {
      const m = await req(byMessageId.get(r.messageId));
      if (!m) return { ...r };
      const out: Row = { ...r };
      for (const [k, v] of Object.entries(m)) out[COLLIDING.includes(k) ? `Messages${k}` : k] = v;
      return out;
    }),
  );
}

async function rawUnreadCounts(db: IDBDatabase) {
  const tx = db.transaction('Messages', 'readonly');
  const index = tx.objectStore('Messages').index('[type+unread+receiver]');
  const kindCount = (type: string) => req(index.count(IDBKeyRange.only([type, 1, ME])));
  const groupUnread = new Promise<number>((resolve, reject) => {
    let n = 0;
    const c = index.openCursor(IDBKeyRange.bound(['group', 1, -Infinity], ['group', 1, top()]));
    c.onerror = () => reject(c.error);
    c.onsuccess = () => {
      const cursor = c.result;
      if (!cursor) return resolve(n);
      if (cursor.value.extra !== ME) n += 1;
      cursor.continue();
    };
  });
  const [chat, system, official, group] = await Promise.all([kindCount('chat'), kindCount('system'), kindCount('official'), groupUnread]);
  return chat + system + official + group;
}

// ---- the same reads through the store ----

const chatCondition = (peer: number) => [{ type: 'chat' }, [{ sender: ME, receiver: peer }, { or: { sender: peer, receiver: ME } }]];

async function storeFirstPage(peer: number) {
  const page = await MessageService.getMessagePageData(chatCondition(peer), 0, PAGE);
  return { count: page.page.count, data: page.data };
}

async function storeUnreadCounts() {
  const counts = await Promise.all([
    MessageService.getTotals({ type: 'chat', unread: 1, receiver: ME }),
    MessageService.getTotals({ type: 'system', unread: 1, receiver: ME }),
    MessageService.getTotals({ type: 'official', unread: 1, receiver: ME }),
    MessageService.getTotals({ type: 'group', unread: 1, extra: { '!=': ME } }),
  ]);
  return counts.reduce((a, b) => a + b, 0);
}

async function time(fn: () => Promise<unknown>): Promise<number> {
  const t0 = performance.now();
  await fn();
  return performance.now() - t0;
}

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

export async function runStoreBench(rounds = 15) {
  const uid = `bench${Date.now()}`;
  const { messages, replys } = seedRows();
  const seedStart = performance.now();
  const db = await initUserDatabase(uid);
  for (let i = 0; i < messages.length; i += 10_000) await InitializeTable.insert(messages.slice(i, i + 10_000), 'Messages');
  await InitializeTable.insert(replys, 'Replys');
  const seedMs = performance.now() - seedStart;
  const raw = await req(indexedDB.open(db.name));

  // Both sides must read the same thing before their times mean anything.
  const peer = 1000 + 377;
  const [sPage, rPage] = [await storeFirstPage(peer), await rawFirstPage(raw, peer)];
  const [sList, rList] = [await ReplyService.getListWithMsg({ receiver: ME }), await rawConversationList(raw)];
  const [sUnread, rUnread] = [await storeUnreadCounts(), await rawUnreadCounts(raw)];
  const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
  // Upsert-and-skip in the real engine: a replayed server id is skipped, the rest of the batch is stored.
  const replay = { ...messages[5], id: undefined, content: 'replayed' };
  const fresh = { ...messages[5], id: undefined, messageId: 1, sender: 99_999, content: 'fresh' };
  const inserted = await MessageService.insert([replay, fresh]);
  const kept = await MessageService.getTable({ messageId: messages[5].messageId });
  const checks = {
    insertSkipsDuplicates: same(inserted.map((r) => r.content), ['fresh']) && kept[0]?.content === messages[5].content,
    firstPage: sPage.count === rPage.count && same(sPage.data.map((r) => r.id), rPage.data.map((r) => r.id)),
    conversationList: sList.length === 1000 && same(sList.map((r) => [r.id, r.Messagesid, r.content]), rList.map((r) => [r.id, r.Messagesid, r.content])),
    unreadCounts: sUnread === rUnread,
  };

  const reads: Record<string, [() => Promise<unknown>, () => Promise<unknown>]> = {
    'first page of one conversation': [() => storeFirstPage(1000 + Math.floor(Math.random() * CHATS)), () => rawFirstPage(raw, 1000 + Math.floor(Math.random() * CHATS))],
    'conversation list with latest messages': [() => ReplyService.getListWithMsg({ receiver: ME }), () => rawConversationList(raw)],
    'unread counts': [storeUnreadCounts, () => rawUnreadCounts(raw)],
  };
  const results: Array<{ read: string; storeMs: number; rawMs: number; ratio: number }> = [];
  for (const [read, [viaStore, viaRaw]] of Object.entries(reads)) {
    for (let i = 0; i < 3; i++) await Promise.all([viaStore(), viaRaw()]); // warm-up
    const s: number[] = [];
    const r: number[] = [];
    for (let i = 0; i < rounds; i++) {
      s.push(await time(viaStore));
      r.push(await time(viaRaw));
    }
    const storeMs = median(s);
    const rawMs = median(r);
    results.push({ read, storeMs, rawMs, ratio: storeMs / rawMs });
  }
  raw.close();
  closeUserDb();
  await req(indexedDB.deleteDatabase(db.name));
  return { messages: messages.length, conversations: replys.length, seedMs, checks, results };
}

(window as unknown as { runStoreBench: typeof runStoreBench }).runStoreBench = runStoreBench;
