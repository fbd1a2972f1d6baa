// The word index of the messages, as it is written: every write to Messages, whatever operation or transaction
// makes it (insert, update, recall, burn, delete, clear, the snapshot load), also writes, in the same
// transaction, one row to MessageWordLog with what changed in the index: per message its row id, conversation,
// keys (word-tokens.ts) now, and the keys it had before. Writing one row per transaction, not one per message,
// keeps a catch-up of thousands of messages nearly as fast as without the index. The log is folded into the
// key chunks of MessagePostings (word-postings.ts) in the background, in transactions of its own (word-merge.ts);
// until then a search reads it beside them (word-search.ts). A page that dies mid-transaction loses the messages
// and their log row together; one that dies before the fold leaves the log to the next start.
//
// A message's old keys come from its stored row: read in the same transaction before the write, unless the
// transaction has just read or written that row (an update reads the rows it changes), and not at all when the
// change names only columns the index does not use (marking as read).
import type Dexie from 'dexie';
import type { DBCore, DBCoreMutateRequest, DBCoreMutateResponse, DBCoreTable, DBCoreTransaction, Middleware } from 'dexie';
import { contentWords } from './word-tokens';
import type { MessageKey } from './word-postings';

export const MESSAGES = 'Messages';
export const POSTINGS = 'MessagePostings';
export const WORD_LOG = 'MessageWordLog';
export const WORDS_STATE = 'MessageWordsState';
/** Version 2 kept the words under the row id alone (`MessageWords`); version 3 added the conversation to the key
 * (`MessageTerms`, one row per message); version 5 keeps each key's messages in chunks, written through a log. */
export const WORD_STORES_V2 = { MessageWords: 'id,*words', [WORDS_STATE]: 'name' };
export const WORD_STORES_V3 = { MessageWords: null, MessageTerms: '[id+type+sender+receiver],*words' };
export const WORD_STORES_V5 = { MessageTerms: null, [POSTINGS]: '[term+from]', [WORD_LOG]: '++seq' };

/** A message's entry in the index changed: its keys now (none when it is gone) and the keys it had before. */
export interface WordChange extends MessageKey {
  words: string[];
  was: string[];
}

export interface WordLogRow {
  seq?: number;
  changes: WordChange[];
}

export interface IndexState {
  name: string;
  /** Every message with a row id up to this one is in the index. */
  upTo: number;
  done: boolean;
}

type Row = Record<string, any>;

const keyNumber = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
export const messageKey = (id: number, row: Row): MessageKey => ({
  id,
  type: String(row?.type ?? ''),
  sender: keyNumber(row?.sender),
  receiver: keyNumber(row?.receiver),
});

/** What the index takes from a row, copied so a caller changing the row object later changes nothing here. */
interface Indexed {
  content: unknown;
  type: string;
  sender: number;
  receiver: number;
}
const INDEXED_COLUMNS = new Set(['content', 'type', 'sender', 'receiver']);
const indexedOf = (row: Row): Indexed => ({ content: row.content, ...messageKey(0, row) });
const sameIndexed = (a: Indexed, b: Indexed) =>
  a.content === b.content && a.type === b.type && a.sender === b.sender && a.receiver === b.receiver;

// Per read-write transaction, the rows it has read or written (null: known to be absent).
const known = new WeakMap<DBCoreTransaction, Map<number, Indexed | null>>();
function remember(trans: DBCoreTransaction, id: unknown, row: Row | undefined | null): void {
  if ((trans as unknown as IDBTransaction).mode !== 'readwrite' || typeof id !== 'number') return;
  let rows = known.get(trans);
  if (!rows) known.set(trans, (rows = new Map()));
  rows.set(id, row ? indexedOf(row) : null);
}

async function storedBefore(messages: DBCoreTable, trans: DBCoreTransaction, ids: number[]): Promise<Map<number, Indexed | null>> {
  const rows = known.get(trans);
  const out = new Map<number, Indexed | null>();
  const missing: number[] = [];
  for (const id of ids) {
    if (rows?.has(id)) out.set(id, rows.get(id)!);
    else missing.push(id);
  }
  if (missing.length) {
    const read = await messages.getMany({ trans, keys: missing });
    missing.forEach((id, i) => out.set(id, read[i] ? indexedOf(read[i]) : null));
  }
  return out;
}

// A change given as columns (Dexie's modify) that names no indexed column leaves the index as it is.
function leavesIndexAlone(req: DBCoreMutateRequest): boolean {
  if (req.type !== 'put') return false;
  const changes = req.changeSpec ? [req.changeSpec] : req.updates?.changeSpecs;
  if (!changes) return false;
  return changes.every((change) => Object.keys(change).every((path) => !INDEXED_COLUMNS.has(path.split('.')[0])));
}

const change = (id: number, now: Indexed | null, before: Indexed | null): WordChange => ({
  ...messageKey(id, now ?? before ?? {}),
  words: now ? contentWords(now.content) : [],
  was: before ? contentWords(before.content) : [],
});

const ANY_RANGE = 3;

async function changesOf(messages: DBCoreTable, req: DBCoreMutateRequest, write: () => Promise<DBCoreMutateResponse>) {
  const { trans } = req;
  const changes: WordChange[] = [];
  if (req.type === 'delete') {
    const before = await storedBefore(messages, trans, req.keys.filter((k): k is number => typeof k === 'number'));
    const res = await write();
    for (const [id, row] of before) {
      if (row) changes.push(change(id, null, row));
      remember(trans, id, null);
    }
    return { res, changes };
  }
  if (req.type === 'deleteRange') {
    const rows = (await messages.query({ trans, values: true, query: { index: messages.schema.primaryKey, range: req.range } })).result as Row[];
    const res = await write();
    for (const row of rows) {
      changes.push(change(row.id, null, indexedOf(row)));
      remember(trans, row.id, null);
    }
    return { res, changes };
  }
  if (leavesIndexAlone(req)) return { res: await write(), changes };
  // Only a put with a row id given can replace a stored row; an add with a taken row id fails.
  const given = req.type === 'put' ? req.values.map((v) => v?.id).filter((id): id is number => typeof id === 'number') : [];
  const before = given.length ? await storedBefore(messages, trans, given) : new Map<number, Indexed | null>();
  const res = await write();
  const ids = res.results ?? [];
  req.values.forEach((value, i) => {
    const id = ids[i];
    if (res.failures[i] || typeof id !== 'number') return;
    const now = indexedOf(value);
    const old = before.get(id) ?? null;
    remember(trans, id, value);
    if (old ? sameIndexed(old, now) : !contentWords(now.content).length) return;
    changes.push(change(id, now, old));
  });
  return { res, changes };
}

function indexedMessages(
  messages: DBCoreTable,
  { log, postings, state }: Record<'log' | 'postings' | 'state', () => DBCoreTable>,
  logged: (changes: number) => void,
): DBCoreTable {
  return {
    ...messages,
    get(req) {
      return messages.get(req).then((row) => (remember(req.trans, req.key, row), row));
    },
    getMany(req) {
      return messages.getMany(req).then((rows) => (rows.forEach((row, i) => remember(req.trans, req.keys[i], row)), rows));
    },
    async mutate(req) {
      if (req.type === 'deleteRange' && req.range.type === ANY_RANGE) {
        // Everything goes: so does the index, and what the folders know of its chunks.
        const res = await messages.mutate(req);
        await Promise.all([log().mutate(req), postings().mutate(req), state().mutate({ type: 'delete', trans: req.trans, keys: [POSTINGS] })]);
        known.delete(req.trans);
        return res;
      }
      const { res, changes } = await changesOf(messages, req, () => messages.mutate(req));
      if (changes.length) {
        await log().mutate({ type: 'add', trans: req.trans, values: [{ changes } satisfies WordLogRow] });
        logged(changes.length);
      }
      return res;
    },
  };
}

/**
 * Writes the index changes of every write to Messages into the word log, in the transaction of that write;
 * `logged` hears of each log row written (the fold is scheduled from there).
 */
export function wordIndexMiddleware(logged: (changes: number) => void = () => {}): Middleware<DBCore> {
  return {
    stack: 'dbcore',
    name: 'messageWords',
    create(down) {
      return {
        ...down,
        transaction(stores, mode, options) {
          const widen = mode === 'readwrite' && stores.includes(MESSAGES);
          return down.transaction(widen ? [...new Set([...stores, WORD_LOG, POSTINGS, WORDS_STATE])] : stores, mode, options);
        },
        table(name) {
          const table = down.table(name);
          if (name !== MESSAGES) return table;
          return indexedMessages(table, { log: () => down.table(WORD_LOG), postings: () => down.table(POSTINGS), state: () => down.table(WORDS_STATE) }, logged);
        },
      };
    },
  };
}

/** A store created with the index has nothing to catch up on. */
export function markIndexComplete(tx: Pick<Dexie, 'table'>): Promise<unknown> {
  return tx.table(WORDS_STATE).put({ name: MESSAGES, upTo: 0, done: true } satisfies IndexState);
}

/** A store upgraded to a new layout of the index indexes every message again, in the background. */
export function restartIndexing(tx: Pick<Dexie, 'table'>): Promise<unknown> {
  return tx.table(WORDS_STATE).put({ name: MESSAGES, upTo: 0, done: false } satisfies IndexState);
}
