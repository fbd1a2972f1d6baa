import 'fake-indexeddb/auto';
import Dexie from 'dexie';
import { afterEach, describe, expect, it } from 'vitest';
import { contentWords, keysDecide, searchRanges } from './word-tokens';
import {
  closeUserDb,
  currentDb,
  initInsertData,
  initUserDatabase,
  MessageService,
  onWordIndexProgress,
  wordIndexProgress,
  type Row,
} from './index';
import { storeDefinition, TABLES } from './schema';
import { COMPOSER_STORES } from './database';
import { WORD_STORES_V2, WORD_STORES_V3 } from './word-index';
import { mergeAllWordLog } from './word-merge';
import { chunkEntries, type PostingChunk } from './word-postings';

let dbCounter = 0;
afterEach(() => closeUserDb());

function message(content: string, over: Partial<Row> = {}): Row {
  return {
    messageId: 5000 + ++dbCounter * 1000 + Math.floor(Math.random() * 999),
    type: 'chat', action: '0', name: 'n', format: 0, sender: 2, receiver: 1, content, unread: 0, timestamp: dbCounter, extra: -1,
    ...over,
  };
}

const chunks = async () => (await currentDb().table('MessagePostings').toArray()) as PostingChunk[];
/** The keys the index holds for a message, with its conversation, once the log is folded. */
async function indexed(id: number) {
  await mergeAllWordLog(currentDb());
  const entries = (await chunks()).flatMap((c) => chunkEntries(c).filter((e) => e.id === id).map((e) => ({ ...e, term: c.term })));
  return entries.length ? entries : undefined;
}
const wordsOf = async (id: number) => (await indexed(id))?.map((e) => e.term).sort();
const logRows = () => currentDb().table('MessageWordLog').count();
const ids = (rows: Row[]) => rows.map((r) => r.id);
/** What reading every row finds: the answer the index must give. */
const scanned = async (text: string) => ids((await MessageService.getTable()).filter((r) => text && String(r.content).includes(text)));

describe('word keys', () => {
  it.each([
    ['CJK text by bigrams and its last character', '你好世界', ['你好', '好世', '世界', '界']],
    ['a single CJK character', '好', ['好']],
    ['words as written, under every suffix of 2 or more cut to 8 characters', 'Hi ABCDEFGHIj I', ['Hi', 'ABCDEFGH', 'BCDEFGHI', 'CDEFGHIj', 'DEFGHIj', 'EFGHIj', 'FGHIj', 'GHIj', 'HIj', 'Ij']],
    ['mixed scripts split where the script changes; punctuation and emoji separate', '微信abc!😀 ok', ['微信', '信', 'abc', 'bc', 'ok']],
    ['kana and hangul as CJK, digits as words', 'カナ한글 42', ['カナ', 'ナ한', '한글', '글', '42']],
    ['each key once', 'go go GO', ['go', 'GO']],
    ['nothing for no text', '', []],
  ])('%s', (_, text, keys) => {
    expect(contentWords(text).sort()).toEqual([...keys].sort());
  });

  it.each([
    ['a word is a prefix range', 'Hello', [{ key: 'Hello', prefix: true }]],
    ['a long word looks up its first 8 characters', 'internationalization', [{ key: 'internat', prefix: true }]],
    ['CJK text by its bigrams', '你好吗', [{ key: '你好', prefix: false }, { key: '好吗', prefix: false }]],
    ['one CJK character is a prefix range', '好', [{ key: '好', prefix: true }]],
    ['two words, two ranges', 'see 你们', [{ key: 'see', prefix: true }, { key: '你们', prefix: false }]],
    ['only punctuation, emoji or single letters give no range', '?! 😀 a b', []],
    ['a single letter beside a word adds nothing', 'a book', [{ key: 'book', prefix: true }]],
  ])('search: %s', (_, text, ranges) => {
    expect(searchRanges(text)).toEqual(ranges);
  });

  it.each([
    ['你好', true], ['好', true], ['Hello', true], ['deadline', true], ['42', true],
    ['你好吗', false], ['deadlines', false], ['see you', false], [' see', false], ['a', false], ['会议ok', false], ['b.png', false],
  ])('the keys alone decide whether a message holds "%s": %s', (text, decides) => {
    expect(keysDecide(text)).toBe(decides);
  });
});

describe('the word index kept with the messages', () => {
  it('follows every insert, update, delete and clear in the same store operation', async () => {
    await initUserDatabase(`w${++dbCounter}`);
    const [a, b, c] = await MessageService.insert([message('你好 World'), message('second one'), message('😀')]);
    expect(await wordsOf(a.id)).toEqual(contentWords('你好 World').sort());
    expect((await indexed(a.id))![0]).toMatchObject({ type: 'chat', sender: 2, receiver: 1 });
    expect(await wordsOf(c.id)).toBeUndefined(); // no keys, no row
    // A duplicate server id is skipped: no words are written for it.
    expect(await MessageService.insert([message('duplicate', { messageId: a.messageId })])).toEqual([]);
    expect((await MessageService.searchContent('duplicate')).length).toBe(0);

    // A recall replaces the content: the old words go, the new ones come.
    await MessageService.editData(a.id, { content: '撤回了一条消息', backMsg: '你好 World' });
    expect(await wordsOf(a.id)).toEqual(contentWords('撤回了一条消息').sort());
    expect(await MessageService.searchContent('World')).toEqual([]);
    await MessageService.editDatas({ id: b.id }, { content: '' });
    expect(await wordsOf(b.id)).toBeUndefined();

    await MessageService.delDataById(a.id);
    expect(await wordsOf(a.id)).toBeUndefined();
    await MessageService.insert([message('third'), message('fourth')]);
    await MessageService.delMessages({ content: 'third' });
    expect(ids(await MessageService.searchContent('fourth'))).toHaveLength(1);
    expect(await MessageService.searchContent('third')).toEqual([]);
    await currentDb().wordLog.fold(); // the folder now knows the last chunks of these keys
    await MessageService.clearTable();
    expect(await chunks()).toEqual([]);
    expect(await logRows()).toBe(0);
    // After a clear, nothing it removed comes back with the next fold.
    await MessageService.insert([message('fourth again')]);
    await currentDb().wordLog.fold();
    expect((await chunks()).flatMap((c) => chunkEntries(c))).toHaveLength(contentWords('fourth again').length);
  });

  it('covers the rows of the snapshot load and of a direct engine write', async () => {
    await initUserDatabase(`w${++dbCounter}`);
    await initInsertData({ code: 200, data: { messageList: [] } } as never, { code: 200, data: {} } as never);
    const db = currentDb();
    await db.table('Messages').bulkPut([message('engine write', { id: 77 })]);
    expect(await wordsOf(77)).toEqual(contentWords('engine write').sort());
    await db.table('Messages').where('id').equals(77).delete();
    expect(await wordsOf(77)).toBeUndefined();
  });

  it('finds what reading every row finds, in row order', async () => {
    await initUserDatabase(`w${++dbCounter}`);
    await MessageService.insert([
      message('Hello world, hello again'), message('say HELLO'), message('othello is a play'), message('你好世界'),
      message('世界和平'), message('好'), message('你们好吗？ see you'), message('internationalization rocks'),
      message('{"url":"https://x.example/a/b.png"}', { format: 1 }), message('50% off!'), message('a.b.c'),
      message('表情😀😀'), message('Straße ΟΔΟΣ'),
    ]);
    const queries = ['hello', 'Hello', 'HELLO', 'hELLO', 'ello', 'world, hello', 'lo wo', '你好', '好', '世界', '界和', '你们好吗？ see',
      'internationalization', 'nation', 'png', 'b.png', '%', '50%', 'a.b', '😀', '😀😀', ' ', 'Stra', 'ΟΣ', 'nothing',
      'o', 'lo', 'a play'];
    const allMatch = async (when: string) => {
      for (const q of queries) expect(ids(await MessageService.searchContent(q)), `${when}: ${q}`).toEqual(await scanned(q));
    };
    // Changes still in the log, then folded into the chunks, then new changes in the log over folded ones, then
    // those folded too: new messages onto the last chunks the folder wrote, the others where they are.
    await allMatch('logged');
    await currentDb().wordLog.fold();
    expect(await logRows()).toBe(0);
    await allMatch('folded');
    const [hello] = await MessageService.searchContent('Hello world');
    await MessageService.editData(hello.id, { content: '撤回了一条消息' });
    await MessageService.delMessages({ content: '世界和平' });
    await MessageService.insert([message('hello 世界 again'), message('say hello')]);
    await allMatch('logged over folded');
    await currentDb().wordLog.fold();
    await allMatch('folded again');
    await MessageService.insert([message('othello hello')]);
    await mergeAllWordLog(currentDb()); // without knowing the last chunks: new chunks
    await allMatch('folded by another');
  });

  it('writes no log row for a change the index does not use, and nothing for a write that fails', async () => {
    await initUserDatabase(`w${++dbCounter}`);
    const [a] = await MessageService.insert([message('read me later')]);
    await mergeAllWordLog(currentDb());
    await MessageService.editDatas({ id: a.id }, { unread: 0, readCount: 3 });
    await currentDb().table('Messages').update(a.id, { unread: 1 });
    expect(await logRows()).toBe(0);
    // A page that dies mid-transaction: the messages and their log row go together.
    const db = currentDb();
    await expect(
      db.transaction('rw', db.table('Messages'), async () => {
        await db.table('Messages').bulkAdd([message('lost with the page'), message('also lost')]);
        throw new Error('page gone');
      }),
    ).rejects.toThrow('page gone');
    expect(await logRows()).toBe(0);
    expect(await MessageService.searchContent('lost')).toEqual([]);
  });

  it('folds a log left by a page closed before folding it at the next start, and searches it meanwhile', async () => {
    const name = `w${++dbCounter}`;
    await initUserDatabase(name);
    await MessageService.insert([message('left in the log'), message('也在日志里')]);
    closeUserDb();
    await initUserDatabase(name);
    expect(ids(await MessageService.searchContent('日志'))).toEqual(await scanned('日志'));
    await expect.poll(logRows).toBe(0);
    expect(ids(await MessageService.searchContent('log'))).toEqual(await scanned('log'));
    expect(ids(await MessageService.searchContent('log'))).toHaveLength(1);
  });
});

describe('a store from before the index', () => {
  async function legacyStore(name: string, count: number, version: number): Promise<void> {
    const old = new Dexie('ovixWeb_' + name);
    old.version(1).stores(Object.fromEntries(TABLES.map((t) => [t.name, storeDefinition(t)])));
    // Version 2 had the index under the row id alone, complete; version 4 a row per message with its conversation.
    if (version >= 2) old.version(2).stores(WORD_STORES_V2).upgrade((tx) => tx.table('MessageWordsState').put({ name: 'Messages', upTo: 0, done: true }));
    if (version >= 4) {
      old.version(3).stores(WORD_STORES_V3);
      old.version(4).stores(COMPOSER_STORES);
    }
    await old.open();
    const words = ['apple', 'banana', '你好', '世界', 'cherry'];
    await old.table('Messages').bulkAdd(
      Array.from({ length: count }, (_, i) => message(`${words[i % 5]} ${i} ${words[(i * 3) % 5]}`, { messageId: 100 + i })),
    );
    old.close();
  }

  it.each([1, 2, 4])('from version %i is indexed in the background with progress, and searched correctly before and after', async (version) => {
    const name = `legacy${++dbCounter}`;
    await legacyStore(name, 4500, version);
    const seen: number[] = [];
    const stop = onWordIndexProgress((p) => seen.push(p.indexed));
    await initUserDatabase(name);
    // Right after the upgrade: nothing or part indexed, and the answers are already complete.
    expect(ids(await MessageService.searchContent('banana'))).toEqual(await scanned('banana'));
    await MessageService.insert([message('banana split', { messageId: 99_999 })]);
    await expect.poll(() => wordIndexProgress()?.done, { timeout: 50_000 }).toBe(true);
    stop();
    // Chunks of 2000 rows; the row written meanwhile may or may not fall into the last one.
    expect(seen.slice(0, 2)).toEqual([2000, 4000]);
    expect(seen).toHaveLength(3);
    const end = wordIndexProgress()!;
    expect(end.indexed).toBe(end.total);
    for (const q of ['banana', '你好 1', 'split', '世界 4499']) expect(ids(await MessageService.searchContent(q)), q).toEqual(await scanned(q));
  }, 60_000); // a few thousand rows written and indexed: slow on a busy machine
});
