// The word index of the messages: one row per message in MessageWords (`id` = the message's row id, `words` its
// keys from word-tokens.ts under a multi-entry index), so a search reads only the messages that can match.
//
// It is kept at the engine's level: every write to Messages, whatever operation or transaction makes it
// (insert, update, recall, burn, delete, clear, the snapshot load), also writes the message's words in the same
// transaction. A store created before the index existed is indexed in the background in chunks, oldest row
// first; MessageWordsState remembers how far that got, and rows past that point are read the slow way.
import type Dexie from 'dexie';
import type { DBCore, DBCoreMutateRequest, DBCoreMutateResponse, DBCoreTable, Middleware } from 'dexie';
import { contentWords, searchRanges, type SearchRange } from './word-tokens';

const MESSAGES = 'Messages';
export const WORDS = 'MessageWords';
export const WORDS_STATE = 'MessageWordsState';
export const WORD_STORES = { [WORDS]: 'id,*words', [WORDS_STATE]: 'name' };

interface IndexState {
  name: string;
  /** Every message with a row id up to this one has its words. */
  upTo: number;
  done: boolean;
}

type Row = Record<string, any>;
const wordRow = (id: unknown, row: Row) => ({ id, words: contentWords(row?.content) });

function wordsFollowing(req: DBCoreMutateRequest, res: DBCoreMutateResponse): DBCoreMutateRequest[] {
  const { trans } = req;
  if (req.type === 'delete') return [{ type: 'delete', trans, keys: req.keys }];
  if (req.type === 'deleteRange') return [{ type: 'deleteRange', trans, range: req.range }];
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
  if (without.length) out.push({ type: 'delete', trans, keys: without });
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

// Once this few candidates are left, reading them costs less than narrowing further.
const FEW_CANDIDATES = 256;

/**
 * The messages whose content holds `text`, in row id order: through the word index for the rows it covers,
 * by reading the others. Runs in one read transaction.
 */
export async function messagesHolding(db: Dexie, text: string): Promise<Row[]> {
  if (!text) return [];
  const messages = db.table(MESSAGES);
  const words = db.table(WORDS);
  const state = db.table(WORDS_STATE);
  return db.transaction('r', [messages, words, state], async () => {
    const progress: IndexState | undefined = await state.get(MESSAGES);
    const upTo = progress?.done ? Infinity : progress?.upTo ?? 0;
    const ranges = searchRanges(text);
    if (!ranges.length || upTo === 0) return messages.filter((r) => holdsText(r.content, text)).toArray();

    const lookup = (r: SearchRange) => (r.prefix ? words.where('words').startsWith(r.key) : words.where('words').equals(r.key));
    const sized = await Promise.all(ranges.map(async (r) => ({ r, n: await lookup(r).count() })));
    sized.sort((a, b) => a.n - b.n);
    let candidates: Set<number> | null = null;
    for (const { r } of sized) {
      const keys = (await lookup(r).primaryKeys()) as number[];
      candidates = candidates ? new Set(keys.filter((k) => candidates!.has(k))) : new Set(keys);
      if (candidates.size <= FEW_CANDIDATES) break;
    }
    const ids = [...(candidates ?? [])].sort((a, b) => a - b);
    const found = (await messages.bulkGet(ids)).filter((r: Row | undefined) => r && holdsText(r.content, text)) as Row[];
    if (upTo === Infinity) return found;
    const rest = await messages.where(':id').above(upTo).filter((r) => holdsText(r.content, text)).toArray();
    return [...found.filter((r) => r.id <= upTo), ...rest];
  });
}
