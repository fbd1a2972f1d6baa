import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  closeUserDb,
  initInsertData,
  initUserDatabase,
  InitializeTable,
  MemberService,
  MessageService,
  MomentPermisionService,
  MomentService,
  CommentService,
  GroupService,
  OfficialService,
  ReplyService,
  UserService,
  ChatappendixService,
  DepartmentMemberService,
  TABLE_NAMES,
  type Condition,
  type Row,
} from './index';

const ME = 1;
let dbCounter = 0;

function message(over: Partial<Row>): Row {
  return {
    messageId: 1000 + Math.floor(Math.random() * 1e9),
    type: 'chat',
    action: '0',
    name: 'n',
    format: 0,
    sender: 2,
    receiver: ME,
    content: 'hello',
    unread: 1,
    timestamp: 0,
    extra: -1,
    ...over,
  };
}

beforeEach(async () => {
  await initUserDatabase(`t${++dbCounter}`);
});
afterEach(() => closeUserDb());

describe('per-user database', () => {
  it('is named after the user, "system" without one, with all 24 tables, the word index and the composer stores', async () => {
    const db = await initUserDatabase(42);
    expect(db.name).toBe('ovixWeb_42');
    expect(db.tables.map((t) => t.name)).toEqual([...TABLE_NAMES, 'MessageWordsState', 'Drafts', 'Outbox', 'MessagePostings', 'MessageWordLog']);
    expect((await initUserDatabase(null)).name).toBe('ovixWeb_system');
  });

  it('holds reads issued before the database opens until it does, and gives up after a while', async () => {
    closeUserDb();
    const early = MessageService.getTable({ messageId: 5 });
    const counted = MessageService.getTotals({});
    await initUserDatabase(`early-${dbCounter}`);
    await MessageService.insert([message({ messageId: 5 })]);
    expect(await early).toEqual([]); // issued before the insert, answered in issue order
    expect(await counted).toBe(0);
    closeUserDb();
    vi.useFakeTimers();
    try {
      const late = MessageService.getTable();
      vi.advanceTimersByTime(15_000);
      await expect(late).rejects.toThrow('本地数据库尚未打开');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('conditions and orders', () => {
  // Fixture: a one-to-one chat with user 2 both ways, a group 50, and a note from user 3.
  const fixture = [
    message({ messageId: 11, sender: ME, receiver: 2, content: 'Hi Bob', timestamp: 100, unread: 0 }),
    message({ messageId: 12, sender: 2, receiver: ME, content: 'hello ALICE', timestamp: 200 }),
    message({ messageId: 13, sender: 2, receiver: ME, content: '100% sure', timestamp: 300, unread: 0 }),
    message({ messageId: 14, type: 'group', action: '3', sender: 50, receiver: ME, extra: 2, content: 'group hi', timestamp: 150 }),
    message({ messageId: 15, type: 'group', action: '3', sender: 50, receiver: ME, extra: ME, content: 'mine', timestamp: 250 }),
    message({ messageId: 16, sender: 3, receiver: ME, content: 'other', timestamp: 50 }),
  ];
  beforeEach(async () => {
    expect(await MessageService.insert(fixture)).toHaveLength(fixture.length);
  });

  const cases: Array<[string, Condition, number[]]> = [
    ['equality', { sender: 2 }, [12, 13]],
    ['several entries are AND', { sender: 2, unread: 1 }, [12]],
    ['in', { messageId: { in: [11, 16, 99] } }, [11, 16]],
    ['like ignores case', { content: { like: '%hello alice%' } }, [12]],
    ['like treats other characters literally', { content: { like: '%0%%' } }, [13]],
    ['!=', { type: 'group', extra: { '!=': ME } }, [14]],
    ['< and >', { timestamp: { '>': 100, '<': 300 } }, [12, 14, 15]],
    ['<= and >=', { timestamp: { '>=': 100, '<=': 150 } }, [11, 14]],
    ['or inside an object', { sender: 3, or: { type: 'group', extra: ME } }, [15, 16]],
    [
      'list with an or element and a group',
      [{ type: 'chat' }, [{ sender: ME, receiver: 2 }, { or: { sender: 2, receiver: ME } }]],
      [11, 12, 13],
    ],
    ['or element joins everything before it', [{ type: 'chat' }, { sender: 3 }, { or: { type: 'group' } }], [14, 15, 16]],
    ['cursor on the row id', [{ type: 'chat', sender: 2, receiver: ME }, { id: { '<': 3 } }], [12]],
    ['empty condition matches all', {}, [11, 12, 13, 14, 15, 16]],
    ['values that cannot be index keys', { sender: 2, timestamp: { '>': null }, unread: { in: [1, null] } }, [12]],
    ['ids as decimal text match number columns', { sender: '2', messageId: { in: ['12', 13] } }, [12, 13]],
    ['numbers match text columns', { action: 3, extra: '2' }, [14]],
  ];
  it.each(cases)('%s', async (_name, condition, expected) => {
    const rows = await MessageService.getColumns(condition, { by: 'messageId', type: 'asc' });
    expect(rows.map((r) => r.messageId)).toEqual(expected);
    expect(await MessageService.getTotals(condition)).toBe(expected.length);
  });

  it('orders by several columns, "Table.column" names included', async () => {
    const rows = await MessageService.getColumns({}, [
      { by: 'Messages.type', type: 'asc' },
      { by: 'timestamp', type: 'desc' },
    ]);
    expect(rows.map((r) => r.messageId)).toEqual([13, 12, 11, 16, 15, 14]);
  });

  it('a conversation page comes newest first, limited, from both directions', async () => {
    const rows = await MessageService.getListWithMsg(
      [{ type: 'chat' }, [{ sender: ME, receiver: 2 }, { or: { sender: 2, receiver: ME } }]],
      null,
      2,
    );
    expect(rows.map((r) => r.messageId)).toEqual([13, 12]);
  });

  it('rejects unknown operators', async () => {
    await expect(MessageService.getColumns({ id: { between: [1, 2] } } as Condition)).rejects.toThrow('between');
  });
});

describe('joins', () => {
  it('lists conversations with their latest message, pinned first, then by time', async () => {
    await MessageService.insert([
      message({ messageId: 20, sender: 99 }),
      message({ messageId: 21, sender: 2, content: 'latest from 2', name: 'Bob', timestamp: 10 }),
      message({ messageId: 22, type: 'group', action: '3', sender: 50, content: 'in group', name: 'G', format: 1 }),
    ]);
    const reply = (over: Row) => ({ receiver: ME, type: 'chat', action: '0', name: 'peer', ...over });
    await ReplyService.insert([
      reply({ sender: 2, messageId: 21, updatetime: 300, name: 'Bob' }),
      reply({ sender: 50, type: 'group', action: '3', messageId: 22, updatetime: 100, top: 1 }),
      reply({ sender: 9, messageId: 999, updatetime: 200 }),
    ]);
    const list = await ReplyService.getListWithMsg({ receiver: ME });
    expect(list.map((r) => r.sender)).toEqual([50, 2, 9]);
    const [group, chat, orphan] = list;
    expect(group).toMatchObject({ type: 'group', content: 'in group', format: 1, Messagesname: 'G', Messagesaction: '3' });
    expect(chat).toMatchObject({ name: 'Bob', Messagesname: 'Bob', content: 'latest from 2', Messagestimestamp: 10 });
    expect([chat.id, chat.Messagesid]).toEqual([1, 2]);
    expect(orphan).not.toHaveProperty('content');
    expect(orphan).not.toHaveProperty('Messagesid');
  });

  it('joins the local media copy of messages under renamed columns', async () => {
    const [appendix] = await ChatappendixService.insert([{ uuid: 'u-1', content: 'data:image/png;base64,AA' }]);
    await MessageService.insert([
      message({ messageId: 31, appendixId: appendix.id, uuid: 'm-1', content: '{}' }),
      message({ messageId: 32, appendixId: -1, timestamp: 5 }),
    ]);
    const [withMedia, without] = await MessageService.getAllMessage({ sender: 2 }).then((rows) =>
      rows.sort((a, b) => Number(a.messageId) - Number(b.messageId)),
    );
    expect(withMedia).toMatchObject({
      uuid: 'm-1',
      content: '{}',
      Chatappendixsid: appendix.id,
      Chatappendixsuuid: 'u-1',
      Chatappendixscontent: 'data:image/png;base64,AA',
    });
    expect(without).not.toHaveProperty('Chatappendixsid');
  });

  it('joins users to their department rows and back', async () => {
    await UserService.insert([{ id: 7, name: 'Ann', disturb: 0 }]);
    await DepartmentMemberService.insert([
      { id: 70, uid: 7, departmentId: 3, organizationId: 1, title: 'Dev', departName: 'R&D', remove: 0 },
    ]);
    const [user] = await UserService.getListWithMsg({ id: 7 });
    expect(user).toMatchObject({ id: 7, name: 'Ann', DepartmentMembersid: 70, title: 'Dev', departName: 'R&D' });
    const [member] = await DepartmentMemberService.getListWithMsg({ uid: 7 });
    expect(member).toMatchObject({ id: 70, Usersid: 7, name: 'Ann', remove: 0 });
  });
});

describe('upsert-and-skip insert', () => {
  it('skips a message whose server id is stored and leaves the stored row as it was', async () => {
    const [first] = await MessageService.insert([message({ messageId: 5, content: 'original' })]);
    expect(first.id).toBe(1);
    expect(await MessageService.insert([message({ messageId: 5, content: 'replay' })])).toEqual([]);
    const rows = await MessageService.getTable();
    expect(rows).toHaveLength(1);
    expect(rows[0].content).toBe('original');
  });

  it('stores the good rows of a mixed batch and returns them with their ids', async () => {
    const stored = await MessageService.insert([
      message({ messageId: 1, content: 'a' }),
      message({ messageId: 2, sender: '2' as unknown as number }), // wrong type
      message({ messageId: 3, name: undefined }), // required column missing
      message({ messageId: 1, content: 'duplicate in the batch' }),
      message({ messageId: 4, content: 'b' }),
    ]);
    expect(stored.map((r) => [r.messageId, r.content])).toEqual([
      [1, 'a'],
      [4, 'b'],
    ]);
    expect(stored.every((r) => typeof r.id === 'number')).toBe(true);
    expect(await MessageService.getTotals({})).toBe(2);
  });

  it('replaces a row with the same primary key and keeps undeclared fields', async () => {
    await UserService.insert([{ id: 9, name: 'old', disturb: 0 }]);
    const stored = await UserService.insert([{ id: 9, name: 'new', disturb: 1, avatarVersion: 3 }]);
    expect(stored).toEqual([{ id: 9, name: 'new', disturb: 1, avatarVersion: 3 }]);
    expect(await UserService.getTable({ id: 9 })).toEqual(stored);
  });

  it('does nothing for an empty list and keeps one conversation per kind and party', async () => {
    expect(await ReplyService.insert([])).toEqual([]);
    const reply = { sender: 2, receiver: ME, type: 'chat', action: '0' };
    expect(await ReplyService.insert([reply])).toHaveLength(1);
    expect(await ReplyService.insert([{ ...reply, name: 'again' }])).toEqual([]);
  });

  it('updates by condition with increments and runs operations in issue order', async () => {
    await MessageService.insert([message({ messageId: 8, readCount: 0 }), message({ messageId: 9, readCount: 2 })]);
    const update = MessageService.editDatas({ messageId: { in: [8, 9] } }, { readCount: { '+': 1 }, unread: 0 });
    const read = MessageService.getColumns({}, { by: 'messageId' });
    expect(await update).toBe(2);
    expect((await read).map((r) => [r.readCount, r.unread])).toEqual([
      [1, 0],
      [3, 0],
    ]);
    expect(await MessageService.updateUnread(8, { name: 5 as unknown as string })).toBe(0); // would break the column type
    expect(await MessageService.delMessages({ messageId: 9 })).toBe(1);
    expect(await MessageService.getTotals({})).toBe(1);
  });
});

describe('paging transactions', () => {
  beforeEach(async () => {
    const rows = Array.from({ length: 25 }, (_, i) =>
      message({ messageId: 100 + i, sender: i % 2 ? ME : 2, receiver: i % 2 ? 2 : ME, timestamp: 1000 + i }),
    );
    rows.push(message({ messageId: 500, sender: 3, timestamp: 5000 }));
    await MessageService.insert(rows);
  });
  const chatWith2 = [{ type: 'chat' }, [{ sender: ME, receiver: 2 }, { or: { sender: 2, receiver: ME } }]];

  it('counts the whole conversation on every page, cursor or not', async () => {
    const first = await MessageService.getMessagePageData(chatWith2, 0, 20);
    expect(first).toMatchObject({ code: 200, msg: '查询成功~', maxId: 25, minId: 6 });
    expect(first.page).toEqual({ count: 25, countPage: 2, currentPage: 0, size: 20 });
    expect(first.data.map((r) => r.id)).toEqual(Array.from({ length: 20 }, (_, i) => 25 - i));

    const second = await MessageService.getMessagePageData([...chatWith2, { id: { '<': first.minId } }], 1, 20);
    expect(second.data.map((r) => r.id)).toEqual([5, 4, 3, 2, 1]);
    expect(second.page).toEqual({ count: 25, countPage: 2, currentPage: 1, size: 20 });
    expect(second).toMatchObject({ minId: 1, maxId: 5 });
  });

  it('a jump without page size returns everything from the anchor and sizes the page by it', async () => {
    const jump = await MessageService.getMessagePageData([...chatWith2, { id: { '>': 20 } }], 0, null);
    expect(jump.data).toHaveLength(5);
    expect(jump.page).toEqual({ count: 25, countPage: 5, currentPage: 0, size: 5 });
  });

  it('an empty conversation gives zero ids and pages', async () => {
    const none = await MessageService.getMessagePageData([{ type: 'chat', sender: 77 }], 0, 20);
    expect(none).toMatchObject({ code: 200, minId: 0, maxId: 0, data: [] });
    expect(none.page).toEqual({ count: 0, countPage: 0, currentPage: 0, size: 20 });
  });

  it('pages moments newest first with their comments in stored order', async () => {
    await MomentService.insert(Array.from({ length: 5 }, (_, i) => ({ id: i + 1, uid: 2, createTime: i * 10, content: `m${i + 1}` })));
    await CommentService.insert([
      { id: 3, momentId: 4, content: 'c3' },
      { id: 1, momentId: 4, content: 'c1' },
      { id: 2, momentId: 1, content: 'c2' },
    ]);
    const page = await MomentService.getFzList(2, 1, { uid: 2 });
    expect(page.data.map((m) => m.id)).toEqual([3, 2]);
    expect(page.page).toEqual({ count: 5, countPage: 3, currentPage: 1, size: 2 });
    const top = await MomentService.getFzList(2, 0);
    expect(top.data[1].commentList.map((c: Row) => c.content)).toEqual(['c1', 'c3']);
    expect((await MomentService.getFzList(2, 9)).code).toBe(0);
  });
});

describe('bulk load of the account snapshot', () => {
  const first = {
    code: 200,
    data: {
      friendList: [{ id: 2, name: 'Bob' }],
      bothList: [{ id: 3, name: 'Cat', organizationId: 1 }],
      contactList: [{ id: 4, name: 'Dan', organizationId: 1 }],
      silentNotificationList: [
        { targetId: 2, type: 1 },
        { targetId: 50, type: 2 },
        { targetId: 80, type: 4 },
      ],
      momentBlackedList: [123],
      momentIgnoredList: [45],
      groupList: [
        {
          id: 50, uid: 2, name: 'G50',
          memberList: [
            { uid: 2, groupId: 50, name: 'first', type: 1 },
            { uid: 2, groupId: 50, name: 'again', type: 0 },
            { uid: ME, groupId: 50, name: 'me', type: 0 },
          ],
          robotList: [{ id: 5, uid: 2, uuid: 'r', name: 'bot' }],
        },
        { id: 51, uid: ME, name: 'G51', memberList: [{ uid: 2, groupId: 51, name: 'bob in 51' }] },
      ],
      microServerList: [{ id: 80, account: 'news', name: 'News', menuList: [{ id: 1, name: 'Menu' }] }],
    },
  };
  const second = {
    code: 200,
    data: {
      organization: {
        id: 1, name: 'Org',
        departmentList: [{ id: 10, name: 'Dev', leaderUid: 3 }],
        memberList: [{ id: 100, uid: 3, departmentId: 10, title: 'Engineer' }],
      },
      // The second answer wins over the first.
      momentIgnoredList: [45],
    },
  };

  it('loads every table by its rules and marks the account as loaded', async () => {
    localStorage.clear();
    await initInsertData(first, second);
    const users = await UserService.getColumns({}, { by: 'id' });
    expect(users.map((u) => [u.id, u.remove, u.disturb])).toEqual([
      [2, 0, 1],
      [3, 0, 0],
      [4, 0, 0],
    ]);
    const permissions = await MomentPermisionService.getColumns({}, { by: 'id' });
    expect(permissions).toEqual([
      { id: 451, targetId: 45, type: 1, name: 'Ignored' },
      { id: 1230, targetId: 123, type: 0, name: 'Blacked' },
    ]);
    const members = await MemberService.getMemebers({ groupId: 50 });
    expect(members.map((m) => [m.uid, m.name, m.remove])).toEqual([
      [2, 'first', 0],
      [ME, 'me', 0],
    ]);
    expect(await MemberService.getTotals({ uid: 2 })).toBe(2);
    const groups = await GroupService.getColumns({}, { by: 'id' });
    expect(groups.map((g) => [g.id, g.disturb, g.remove, 'memberList' in g])).toEqual([
      [50, 1, 0, false],
      [51, 0, 0, false],
    ]);
    expect(await OfficialService.getTable()).toEqual([
      { id: 80, account: 'news', name: 'News', remove: 0, disturb: 1 },
    ]);
    const [orgMember] = await DepartmentMemberService.getTable();
    expect(orgMember).toMatchObject({ departName: 'Dev', organizationName: 'Org', organizationId: 1, remove: 0 });
    expect(await InitializeTable.getTable('Disturbs')).toHaveLength(3);
    expect(await InitializeTable.getTable('GroupRobots')).toEqual([
      { id: 5, uid: 2, uuid: 'r', name: 'bot', groupId: 50, remove: 0 },
    ]);
    expect(localStorage.getItem('t' + dbCounter + '_WEB')).toBe('true');
  });

  it('fails the load of a table on one bad row instead of skipping it', async () => {
    const bad = { code: 200, data: { friendList: [{ id: 2, name: 'Bob' }, { id: 3 }] } };
    await expect(initInsertData(bad)).rejects.toThrow('name');
    expect(await UserService.getTotals({})).toBe(0);
  });
});
