// The per-user database ("ovixWeb_" + user id) and the queue that runs its operations in issue order.
import Dexie, { type Table } from 'dexie';
import { storeDefinition, TABLES } from './schema';

export const DB_PREFIX = 'ovixWeb_';
export const DB_VERSION = 1;

export class UserDatabase extends Dexie {
  private tail: Promise<unknown> = Promise.resolve();

  constructor(readonly uid: string) {
    super(DB_PREFIX + uid);
    this.version(DB_VERSION).stores(Object.fromEntries(TABLES.map((t) => [t.name, storeDefinition(t)])));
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
  return db;
}

export const openUserDb = initUserDatabase;

export function closeUserDb(): void {
  current?.close();
  current = null;
}

export class DatabaseClosedError extends Error {
  constructor() {
    super('本地数据库尚未打开');
  }
}

export function currentDb(): UserDatabase {
  if (!current) throw new DatabaseClosedError();
  return current;
}
