// The word index of the messages: one row per message in MessageTerms, keyed by the message's row id and its
// conversation (`type`, `sender`, `receiver`), with its keys from word-tokens.ts under a multi-entry index. A
// search reads the primary keys of the index entries it needs, so it learns which messages match and in which
// conversations without reading them, and reads the messages themselves only where the keys do not decide.
// A message never moves to another conversation, so its row keeps its key for its life.
//
// It is kept at the engine's level: every write to Messages, whatever operation or transaction makes it
// (insert, update, recall, burn, delete, clear, the snapshot load), also writes the message's words in the same
// transaction. A store created before the index existed (or with an older layout of it) is indexed in the
// background in chunks, oldest row first; MessageWordsState remembers how far that got, and rows past that point
// are read the slow way.
import type Dexie from 'dexie';
import type { DBCore, DBCoreKeyRange, DBCoreMutateRequest, DBCoreMutateResponse, DBCoreTable, Middleware } from 'dexie';
import { contentWords, keysDecide, searchRanges, type SearchRange } from './word-tokens';

const MESSAGES = 'Messages';
export const WORDS = 'MessageTerms';
export const WORDS_STATE = 'MessageWordsState';
/** Version 2 kept the words under the row id alone (`MessageWords`); version 3 adds the conversation to the key. */
export const WORD_STORES_V2 = { MessageWords: 'id,*words', [WORDS_STATE]: 'name' };
export const WORD_STORES_V3 = { MessageWords: null, [WORDS]: '[id+type+sender+receiver],*words' };

interface IndexState {
  name: string;
  /** Every message with a row id up to this one has its words. */
  upTo: number;
  done: boolean;
}

type Row = Record<string, any>;

/** A message as the index knows it: its row id and its conversation. */
export interface MessageKey {
  id: number;
  type: string;
  sender: number;
  receiver: number;
}

const keyNumber = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const wordRow = (id: unknown, row: Row) => ({
  id,
  type: String(row?.type ?? ''),
  sender: keyNumber(row?.sender),
  receiver: keyNumber(row?.receiver),
  words: contentWords(row?.content),
});
const keyOf = ([id, type, sender, receiver]: [number, string, number, number]): MessageKey => ({ id, type, sender, receiver });
const messageKey = (row: Row): MessageKey => keyOf([row.id, String(row.type ?? ''), keyNumber(row.sender), keyNumber(row.receiver)]);

// Index rows are keyed [id, type, sender, receiver]: every key of message `id` lies in [[id], [id, []]] (an
// array sorts after any number or text).
const RANGE = 2;
function wordsOfIds(from: number, to: number): DBCoreKeyRange {
  return { type: RANGE, lower: [from], upper: [to, []], lowerOpen: false, upperOpen: false };
}

function wordsOfRange(range: DBCoreKeyRange): DBCoreKeyRange {
  if (range.type !== 1 && range.type !== RANGE) return range;
  const { lower, upper, lowerOpen, upperOpen } = range;
  return {
    type: RANGE,
    lower: lower === undefined ? undefined : lowerOpen ? [lower, []] : [lower],
    upper: upper === undefined ? undefined : upperOpen ? [upper] : [upper, []],
    lowerOpen: !!lowerOpen,
    upperOpen: !!upperOpen,
  };
}

/** The deletes of the index rows of these messages: one range per run of consecutive row ids. */
function deletesOf(trans: DBCoreMutateRequest['trans'], keys: readonly unknown[]): DBCoreMutateRequest[] {
  const ids = keys.map(Number).filter(Number.isFinite).sort((a, b) => a - b);
  const out: DBCoreMutateRequest[] = [];
  for (let i = 0; i < ids.length; ) {
    let j = i;
    while (j + 1 < ids.length && ids[j + 1] <= ids[j] + 1) j++;
    out.push({ type: 'deleteRange', trans, range: wordsOfIds(ids[i], ids[j]) });
    i = j + 1;
  }
  return out;
}

function wordsFollowing(req: DBCoreMutateRequest, res: DBCoreMutateResponse): DBCoreMutateRequest[] {
  const { trans } = req;
  if (req.type === 'delete') return deletesOf(trans, req.keys);
  if (req.type === 'deleteRange') return [{ type: 'deleteRange', trans, range: wordsOfRange(req.range) }];
  const keys = res.results ?? [];
  const put: Row[] = [];
  const without: unknown[] = [];
  req.values.forEach((value, i) => {
    if (res.failures[i] || keys[i] === undefined) return;
    const row = wordRow(keys[i], value);
    if (row.words.length) put.push(row);
    else if (req.type === 'put') without.push(keys[i]);
  });
  const out: DBCoreMutateRequest[] = [];
  if (put.length) out.push({ type: 'put', trans, values: put });
  out.push(...deletesOf(trans, without));
  return out;
}

// The words table is looked up at the first write: while an older store is being upgraded it does not exist yet.
function indexedMessages(messages: DBCoreTable, words: () => DBCoreTable): DBCoreTable {
  return {
    ...messages,
    mutate(req) {
      return messages.mutate(req).then((res) =>
        Promise.all(wordsFollowing(req, res).map((r) => words().mutate(r))).then(() => res),
      );
    },
  };
}

/** Writes the words of every change to Messages in the transaction of that change. */
export const wordIndexMiddleware: Middleware<DBCore> = {
  stack: 'dbcore',
  name: 'messageWords',
  create(down) {
    return {
      ...down,
      transaction(stores, mode, options) {
        const widen = mode === 'readwrite' && stores.includes(MESSAGES) && !stores.includes(WORDS);
        return down.transaction(widen ? [...stores, WORDS] : stores, mode, options);
      },
      table(name) {
        const table = down.table(name);
        return name === MESSAGES ? indexedMessages(table, () => down.table(WORDS)) : table;
      },
    };
  },
};

/** A store created with the index has nothing to catch up on. */
export function markIndexComplete(tx: Pick<Dexie, 'table'>): Promise<unknown> {
  return tx.table(WORDS_STATE).put({ name: MESSAGES, upTo: 0, done: true } satisfies IndexState);
}

/** A store upgraded to a new layout of the index indexes every message again, in the background. */
export function restartIndexing(tx: Pick<Dexie, 'table'>): Promise<unknown> {
  return tx.table(WORDS_STATE).put({ name: MESSAGES, upTo: 0, done: false } satisfies IndexState);
}

export interface IndexProgress {
  indexed: number;
  total: number;
  done: boolean;
}

const CHUNK = 2000;

/**
 * Gives the messages stored before the index existed their words, a chunk per transaction so the store stays
 * responsive; reports after each chunk. Ends quietly when the store is closed meanwhile.
 */
export async function indexStoredMessages(db: Dexie, onProgress: (p: IndexProgress) => void = () => {}): Promise<void> {
  const messages = db.table(MESSAGES);
  const words = db.table(WORDS);
  const state = db.table(WORDS_STATE);
  try {
    let current: IndexState = (await state.get(MESSAGES)) ?? { name: MESSAGES, upTo: 0, done: false };
    if (current.done) return;
    let total = await messages.count();
    let indexed = await messages.where(':id').belowOrEqual(current.upTo).count();
    while (!current.done && db.isOpen()) {
      current = await db.transaction('rw', [messages, words, state], async () => {
        const from: IndexState = (await state.get(MESSAGES)) ?? { name: MESSAGES, upTo: 0, done: false };
        const rows: Row[] = await messages.where(':id').above(from.upTo).limit(CHUNK).toArray();
        const withWords = rows.map((r) => wordRow(r.id, r)).filter((r) => r.words.length);
        if (withWords.length) await words.bulkPut(withWords);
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

/** Whether the content holds the text exactly (case kept); an empty text matches nothing. */
export const holdsText = (content: unknown, text: string) => text !== '' && String(content ?? '').includes(text);

// Intersecting goes on while the next range is at most this many times the candidates left: reading a key costs
// far less than reading and testing a message, but not nothing.
const WORTH_INTERSECTING = 16;

/**
 * The messages whose content holds `text`, in row id order, as the index knows them (row id and conversation):
 * through the word index for the rows it covers, by reading the others. Messages are read only to test the
 * candidates when the keys do not decide. Runs in one read transaction.
 */
export async function messageKeysHolding(db: Dexie, text: string): Promise<MessageKey[]> {
  if (!text) return [];
  const messages = db.table(MESSAGES);
  const words = db.table(WORDS);
  const state = db.table(WORDS_STATE);
  return db.transaction('r', [messages, words, state], async () => {
    const progress: IndexState | undefined = await state.get(MESSAGES);
    const upTo = progress?.done ? Infinity : progress?.upTo ?? 0;
    const ranges = searchRanges(text);
    const holding = (r: Row) => holdsText(r.content, text);
    if (!ranges.length || upTo === 0) return (await messages.filter(holding).toArray()).map(messageKey);

    const lookup = (r: SearchRange) => (r.prefix ? words.where('words').startsWith(r.key) : words.where('words').equals(r.key));
    const sized = ranges.length === 1 ? [{ r: ranges[0], n: 0 }] : await Promise.all(ranges.map(async (r) => ({ r, n: await lookup(r).count() })));
    sized.sort((a, b) => a.n - b.n);
    // Entries of one key come in row id order; a prefix range meets a message once per key it holds.
    type Entry = [number, string, number, number];
    const posting = async (r: SearchRange): Promise<Entry[]> => {
      const entries = (await lookup(r).primaryKeys()) as Entry[];
      if (!r.prefix) return entries;
      const seen = new Set<number>();
      return entries.filter((e) => !seen.has(e[0]) && seen.add(e[0])).sort((a, b) => a[0] - b[0]);
    };
    let candidates: Entry[] | null = null;
    for (const { r, n } of sized) {
      if (candidates && n > WORTH_INTERSECTING * candidates.length) break;
      const entries = await posting(r);
      if (!candidates) candidates = entries;
      else {
        const ids = new Set(entries.map((e) => e[0]));
        candidates = candidates.filter((e) => ids.has(e[0]));
      }
    }
    const keys = candidates!.map(keyOf);
    let found = keys;
    if (!keysDecide(text)) {
      const rows = await messages.bulkGet(keys.map((k) => k.id));
      found = keys.filter((_, i) => holdsText(rows[i]?.content, text));
    }
    if (upTo === Infinity) return found;
    const rest = await messages.where(':id').above(upTo).filter(holding).toArray();
    return [...found.filter((k) => k.id <= upTo), ...rest.map(messageKey)];
  });
}

/** The messages whose content holds `text`, in row id order. */
export async function messagesHolding(db: Dexie, text: string): Promise<Row[]> {
  const keys = await messageKeysHolding(db, text);
  const rows = await db.table(MESSAGES).bulkGet(keys.map((k) => k.id));
  return rows.filter(Boolean) as Row[];
}
