// Finding the messages whose content holds a text through the word index. A search reads, in one read
// transaction, the chunks of the keys it needs (word-postings.ts) and the word log not folded into them yet
// (word-index.ts): for a message the log names, its last change there is what it holds. The messages
// themselves are read only to test the candidates when the keys do not decide, and for the rows an upgraded
// store has not indexed yet.
import type Dexie from 'dexie';
import { keysDecide, searchRanges, type SearchRange } from './word-tokens';
import { chunkEntries, type MessageKey, type PostingChunk } from './word-postings';
import { MESSAGES, POSTINGS, WORD_LOG, WORDS_STATE, messageKey, type IndexState, type WordChange, type WordLogRow } from './word-index';

export type { MessageKey } from './word-postings';

type Row = Record<string, any>;

/** Whether the content holds the text exactly (case kept); an empty text matches nothing. */
const holdsText = (content: unknown, text: string) => text !== '' && String(content ?? '').includes(text);

const meets = (word: string, r: SearchRange) => (r.prefix ? word.startsWith(r.key) : word === r.key);

const byId = (a: MessageKey, b: MessageKey) => a.id - b.id;

/**
 * The messages of the index that meet the range, in row id order: from the chunks, those the log does not
 * name; from the log, those whose last change meets it. Only row ids up to `upTo` count.
 */
async function keysMeeting(db: Dexie, r: SearchRange, logged: Map<number, WordChange>, upTo: number): Promise<MessageKey[]> {
  const chunks: PostingChunk[] = await db
    .table(POSTINGS)
    .where(':id')
    .between([r.key], r.prefix ? [r.key + '\uffff'] : [r.key, []], true, true)
    .toArray();
  const out: MessageKey[] = [];
  let terms = 0;
  let lastTerm: string | null = null;
  for (const chunk of chunks) {
    if (!meets(chunk.term, r)) continue;
    if (chunk.term !== lastTerm) (terms++, (lastTerm = chunk.term));
    for (const e of chunkEntries(chunk)) if (e.id <= upTo && !logged.has(e.id)) out.push(e);
  }
  let fromLog = 0;
  for (const c of logged.values()) {
    if (c.id <= upTo && c.words.some((w) => meets(w, r))) {
      out.push({ id: c.id, type: c.type, sender: c.sender, receiver: c.receiver });
      fromLog++;
    }
  }
  if (terms <= 1 && !fromLog) return out;
  // Several keys of a prefix meet one message once each.
  out.sort(byId);
  return out.filter((e, i) => i === 0 || out[i - 1].id !== e.id);
}

/**
 * The messages whose content holds `text`, in row id order, as the index knows them (row id and conversation).
 * Runs in one read transaction.
 */
export async function messageKeysHolding(db: Dexie, text: string): Promise<MessageKey[]> {
  if (!text) return [];
  const messages = db.table(MESSAGES);
  return db.transaction('r', [messages, db.table(POSTINGS), db.table(WORD_LOG), db.table(WORDS_STATE)], async () => {
    const progress: IndexState | undefined = await db.table(WORDS_STATE).get(MESSAGES);
    const upTo = progress?.done ? Infinity : progress?.upTo ?? 0;
    const ranges = searchRanges(text);
    const holding = (r: Row) => holdsText(r.content, text);
    if (!ranges.length || upTo === 0) return (await messages.filter(holding).toArray()).map((r) => messageKey(r.id, r));

    const logged = new Map<number, WordChange>();
    for (const row of (await db.table(WORD_LOG).toArray()) as WordLogRow[]) for (const c of row.changes) logged.set(c.id, c);
    const lists = await Promise.all(ranges.map((r) => keysMeeting(db, r, logged, upTo)));
    lists.sort((a, b) => a.length - b.length);
    let found = lists[0];
    for (const other of lists.slice(1)) {
      if (!found.length) break;
      const ids = new Set(other.map((e) => e.id));
      found = found.filter((e) => ids.has(e.id));
    }
    if (!keysDecide(text) && found.length) {
      const rows = await messages.bulkGet(found.map((k) => k.id));
      found = found.filter((_, i) => holdsText(rows[i]?.content, text));
    }
    if (upTo === Infinity) return found;
    const rest = await messages.where(':id').above(upTo).filter(holding).toArray();
    return [...found, ...rest.map((r) => messageKey(r.id, r))];
  });
}

/** The messages whose content holds `text`, in row id order. */
export async function messagesHolding(db: Dexie, text: string): Promise<Row[]> {
  const keys = await messageKeysHolding(db, text);
  const rows = await db.table(MESSAGES).bulkGet(keys.map((k) => k.id));
  return rows.filter(Boolean) as Row[];
}
