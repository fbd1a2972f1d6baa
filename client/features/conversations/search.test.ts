import 'fake-indexeddb/auto';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { closeUserDb, initUserDatabase, MessageService, type Row } from '@/core/db';
import { searchHits, searchMessages } from './search';

const ME = 1;
let n = 0;
const msg = (content: string, type: string, sender: number, receiver: number, timestamp: number): Row => ({
  messageId: 1000 + ++n, type, action: type === 'group' ? '3' : '0', name: 'x', format: 0, sender, receiver,
  content, timestamp, extra: -1, unread: 0,
});

beforeEach(async () => {
  await initUserDatabase(`search${++n}`);
});
afterEach(() => closeUserDb());

it('lists the conversations in list order, each with its hits newest first, and leaves out the others', async () => {
  const stored = await MessageService.insert([
    msg('see you tomorrow', 'chat', ME, 2, 10), // 1: to peer 2
    msg('see! 你好', 'chat', 2, ME, 30), // 2: from peer 2
    msg('nothing here', 'chat', 2, ME, 40), // 3
    msg('I see', 'group', 50, ME, 20), // 4: group 50
    msg('see', 'chat', 3, 4, 50), // 5: between two others, in no conversation
    msg('Seek', 'system', 9, ME, 60), // 6: case differs
    msg('note to self: see', 'chat', ME, ME, 5), // 7
    msg('see', 'chat', 8, ME, 70), // 8: a conversation not in the list
  ]);
  const idOf = (i: number) => stored[i - 1].id;
  const replys = [
    { type: 'group', sender: 50 },
    { type: 'chat', sender: 2 },
    { type: 'system', sender: 9 },
    { type: 'chat', sender: ME },
    { type: 'chat', sender: 7 },
  ];
  // 'see' is decided by the index keys alone, 'see you' by reading the candidates: both give the same groups.
  for (const [text, expected] of [
    ['see', [[replys[0], [idOf(4)]], [replys[1], [idOf(2), idOf(1)]], [replys[3], [idOf(7)]]]],
    ['see you', [[replys[1], [idOf(1)]]]],
  ] as const) {
    const groups = await searchMessages(text, replys, ME);
    const opened = await Promise.all(groups.map(async (g) => [g.reply, (await searchHits(g)).map((h) => h.id)]));
    expect(opened, text).toEqual(expected);
    expect(groups.map((g) => g.hitIds.length)).toEqual(expected.map(([, hits]) => hits.length));
  }
  expect(await searchMessages('', replys, ME)).toEqual([]);
});
