import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BothService, closeUserDb, FriendService, GroupService, initUserDatabase, MessageService, ReplyService, UserService, type Row } from '@/core/db';
import { prependPage } from '@/core/view/paging';

const reported = vi.hoisted(() => ({ p2p: [] as unknown[], group: [] as unknown[] }));
vi.mock('@/features/rest/api/message', () => ({
  readMessages: async (body: unknown) => void reported.p2p.push(body),
  readGroupMessages: async (body: unknown) => void reported.group.push(body),
}));

const { friendAndGroupTargets, GetMessageList, markRead } = await import('./chat-data');

const ME = 1;
let n = 0;
const row = (over: Partial<Row>): Row => ({
  messageId: 5000 + ++n, type: 'chat', action: '0', name: 'x', format: 0, sender: 2, receiver: ME, extra: -1,
  content: `m${n}`, unread: 1, timestamp: 1_000_000 + n, ...over,
});

beforeEach(async () => {
  reported.p2p.length = reported.group.length = 0;
  await initUserDatabase(`chat-data-${Math.random()}`);
});
afterEach(() => closeUserDb());

describe('conversation pages', () => {
  it('pages one chat by 20 with the row-id cursor, both directions, and nothing of other chats', async () => {
    const mine = Array.from({ length: 45 }, (_, i) => (i % 2 ? row({ sender: ME, receiver: 2 }) : row({})));
    await MessageService.insert([...mine, row({ sender: 3 }), row({ sender: ME, receiver: 3 }), row({ type: 'group', sender: 2, extra: 2 })]);
    const key = { party: 2, action: '0', userId: ME };

    let shown: Row[] = [];
    let cursor = 0;
    const sizes: number[] = [];
    for (let page = 0; page < 4; page++) {
      const result = await GetMessageList(key, cursor, page);
      sizes.push(result.data.length);
      ({ messages: shown, firstId: cursor } = prependPage(shown, result.data, cursor));
      expect(result.page.countPage).toBe(3);
    }
    expect(sizes).toEqual([20, 20, 5, 0]);
    expect(shown.map((m) => m.content)).toEqual(mine.map((m) => m.content)); // oldest at the top, no gaps
  });

  it('a jump loads from ten row ids below the target to the newest in one go', async () => {
    const stored = await MessageService.insert(Array.from({ length: 60 }, () => row({ type: 'group', action: '3', sender: 9, extra: 2 })));
    const target = stored[30].id;
    const result = await GetMessageList({ party: 9, action: '3', userId: ME }, 0, 0, target);
    expect(result.data.length).toBe(60 - 21);
    expect(Math.min(...result.data.map((m) => m.id))).toBe(target - 9);
  });
});

describe('reading', () => {
  it('marks only others’ unread messages read, starts their countdown and reports them by member in groups', async () => {
    await ReplyService.insert([{ sender: 9, receiver: ME, type: 'group', action: '3', name: 'g', badge: 3 }]);
    const stored = await MessageService.insert([
      row({ type: 'group', action: '3', sender: 9, extra: 2, messageId: 11 }),
      row({ type: 'group', action: '3', sender: 9, extra: 3, messageId: 12 }),
      row({ type: 'group', action: '3', sender: 9, extra: 2, messageId: 13 }),
      row({ type: 'group', action: '3', sender: 9, extra: ME, messageId: 14 }),
    ]);
    const changed = await markRead({ party: 9, action: '3', userId: ME }, stored, 777);
    expect(changed.map((m) => m.messageId)).toEqual([11, 12, 13]);
    expect(reported.group).toEqual([{ content: { 2: [11, 13], 3: [12] }, groupId: 9 }]);
    const after = await MessageService.getTable({ sender: 9 });
    expect(after.map((m) => [m.messageId, m.unread, m.ageBegineTime])).toEqual([
      [11, 0, 777], [12, 0, 777], [13, 0, 777], [14, 1, undefined],
    ]);
    expect((await ReplyService.getTable({ sender: 9 }))[0].badge).toBe(0);
  });

  it('reports one-to-one reads with the peer id and nothing when all was read', async () => {
    const stored = await MessageService.insert([row({ messageId: 21 }), row({ messageId: 22, unread: 0 }), row({ sender: ME, receiver: 2, messageId: 23 })]);
    await markRead({ party: 2, action: '0', userId: ME }, stored, 5);
    expect(reported.p2p).toEqual([{ idList: [21], uid: 2 }]);
    await markRead({ party: 2, action: '0', userId: ME }, [{ ...stored[0], unread: 0 }]);
    expect(reported.p2p.length).toBe(1);
  });
});

describe('people and groups offered by the pickers', () => {
  it('leaves out friends who are gone and groups the user left, was removed from or that were dissolved', async () => {
    await FriendService.insert([{ id: 2, name: '陈默' }, { id: 3, name: '王芳' }, { id: 4, name: '赵磊' }]);
    await BothService.insert([{ id: 2, name: '陈默' }, { id: 5, name: '小澜' }]);
    await UserService.insert([{ id: 3, name: '王芳', remove: 1, disturb: 0 }]);
    await GroupService.insert([
      { id: 10, uid: 2, name: '还在的群', remove: 0, disturb: 0 },
      { id: 11, uid: 2, name: '退出或解散的群', remove: 1, disturb: 0 },
      { id: 12, uid: 2, name: '被移出的群', remove: 0, disturb: 0 },
    ]);
    await ReplyService.insert([
      { type: 'group', sender: 12, receiver: ME, action: '3', remove: 1 },
      { type: 'chat', sender: 4, receiver: ME, action: '0', remove: 1 },
    ]);
    const { friends, groups } = await friendAndGroupTargets();
    expect(friends.map((f) => f.id).sort()).toEqual([2, 5]);
    expect(groups.map((g) => g.id)).toEqual([10]);
  });
});
