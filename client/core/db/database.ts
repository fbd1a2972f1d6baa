// The per-user database ("ovixWeb_" + user id) and the queue that runs its operations in issue order.
import Dexie, { type Table } from 'dexie';
import { storeDefinition, TABLES } from './schema';
import { markIndexComplete, restartIndexing, wordIndexMiddleware, WORD_STORES_V2, WORD_STORES_V3, WORD_STORES_V5 } from './word-index';
import { indexStoredMessages, WordLogFolder, type IndexProgress } from './word-merge';

export const DB_PREFIX = 'ovixWeb_';

/**
 * Stores of the composer's own, kept outside the typed tables: the unsent text of each conversation (by
 * "type:party") and the messages waiting for the server (by message row id, which is also their send order).
 */
export const COMPOSER_STORES = { Drafts: 'key', Outbox: 'rowId' };

export class UserDatabase extends Dexie {
  private tail: Promise<unknown> = Promise.resolve();
  /** Folds the word log into the index in the background. */
  readonly wordLog: WordLogFolder = new WordLogFolder(this as Dexie);

  constructor(readonly uid: string) {
    super(DB_PREFIX + uid);
    // 1: the 24 tables; 2: the word index of the messages; 3: its keys carry each message's conversation; 4: drafts
    // and the outbox; 5: the word index in chunks per key, written through a log.
    this.version(1).stores(Object.fromEntries(TABLES.map((t) => [t.name, storeDefinition(t)])));
    this.version(2).stores(WORD_STORES_V2);
    this.version(3).stores(WORD_STORES_V3).upgrade((tx) => restartIndexing(tx));
    this.version(4).stores(COMPOSER_STORES);
    this.version(5).stores(WORD_STORES_V5).upgrade((tx) => restartIndexing(tx));
    this.use(wordIndexMiddleware((changes) => this.wordLog.logged(changes)));
    this.on('populate', (tx) => void markIndexComplete(tx));
  }

  tableOf(name: string): Table {
    return this.table(name);
  }

  /**
   * Runs operations one after another in the order they were issued, so a caller may fire an update and a
   * reload without waiting and still read its own write. A failed operation does not stop the queue.
   */
  enqueue<T>(operation: () => Promise<T>): Promise<T> {
    const result = this.tail.then(operation, operation);
    this.tail = result.catch(() => undefined);
    return result;
  }
}

let current: UserDatabase | null = null;
let opening: Promise<UserDatabase> | null = null;
const waiting: Array<(db: UserDatabase) => void> = [];

/** How long an operation issued before the user's database is open waits for it. */
const STORE_WAIT_MS = 15_000;

/** Opens (creating when absent) the database of a user and makes it the one the services use. */
export async function initUserDatabase(uid?: number | string | null): Promise<UserDatabase> {
  const key = uid === undefined || uid === null || uid === '' ? 'system' : String(uid);
  if (current?.uid === key && current.isOpen()) return current;
  if (opening) {
    const pending = await opening.catch(() => null);
    if (pending?.uid === key && pending.isOpen()) return pending;
  }
  closeUserDb();
  const db = new UserDatabase(key);
  opening = db.open().then(() => db);
  try {
    await opening;
  } finally {
    opening = null;
  }
  current = db;
  for (const waiter of waiting.splice(0)) waiter(db);
  startIndexing(db);
  return db;
}

let progress: IndexProgress | null = null;
const progressListeners = new Set<(p: IndexProgress) => void>();

/** Catching up on the word index of a store from before it existed: null when there is nothing to catch up. */
export function wordIndexProgress(): IndexProgress | null {
  return progress;
}

export function onWordIndexProgress(listener: (p: IndexProgress) => void): () => void {
  progressListeners.add(listener);
  return () => progressListeners.delete(listener);
}

function startIndexing(db: UserDatabase): void {
  progress = null;
  const indexing = indexStoredMessages(db, (p) => {
    if (current !== db) return;
    progress = p;
    for (const listener of progressListeners) listener(p);
  });
  db.wordLog.after(indexing);
  indexing.catch((e) => console.warn('消息索引建立失败', e));
  // A log left by a page that closed before folding it is folded now.
  void db.wordLog.fold();
}

export const openUserDb = initUserDatabase;

export function closeUserDb(): void {
  current?.close();
  current = null;
}

class DatabaseClosedError extends Error {
  constructor() {
    super('本地数据库尚未打开');
  }
}

export function currentDb(): UserDatabase {
  if (!current) throw new DatabaseClosedError();
  return current;
}

/**
 * Runs `work` on the user's database, waiting for it to be opened when it is not yet: a page reached by a
 * reload or a deep link may read before the shell has opened the store, and its reads must not fail for that.
 * With the database open, `work` runs at once, so operations keep the order they were issued in.
 */
export function withDb<T>(work: (db: UserDatabase) => Promise<T>): Promise<T> {
  if (current) {
    try {
      return work(current);
    } catch (error) {
      return Promise.reject(error);
    }
  }
  return new Promise<UserDatabase>((resolve, reject) => {
    const timer = setTimeout(() => {
      const at = waiting.indexOf(ready);
      if (at >= 0) waiting.splice(at, 1);
      reject(new DatabaseClosedError());
    }, STORE_WAIT_MS);
    const ready = (db: UserDatabase) => {
      clearTimeout(timer);
      resolve(db);
    };
    waiting.push(ready);
  }).then(work);
}
