import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeUserDb, GroupService, initUserDatabase, MemberService, MessageService, ReplyService, type Row } from '../db';
import { Dispatcher } from '../dispatch/dispatcher';
import { Refresher } from '../dispatch/refresh';
import type { InboundRecord } from '../dispatch/message-row';
import { groupEventHandlers } from './events';
import { findGroups, findMembers, insertGroup } from './local';
import { highlight, joinedText, newGroupName } from './texts';

const ME = 1;
const GROUP = 50;
let dbCounter = 0;
let nextId = 9000;
const refreshers: Refresher[] = [];

const serverGroup = (over: Row = {}) => ({
  id: GROUP, uid: 2, name: '项目群', notice: '', state: 0,
  memberList: [
    { uid: 2, name: '陈默', type: 1, alias: '' },
    { uid: ME, name: '我', type: 0, alias: '' },
  ],
  robotList: [{ id: 7, name: '小助手', uuid: 'u-7', webhook: '' }],
  ...over,
});

function setup(getGroup = vi.fn(async (_id: number) => ({ code: 200, data: serverGroup() as unknown }))) {
  const events: Array<[string, unknown]> = [];
  const refresher = new Refresher({ userId: () => ME, onList: () => undefined, onBadges: () => undefined }, 0);
  refreshers.push(refresher);
  const dispatcher = new Dispatcher({
    session: () => ({ userId: ME, userName: '我' }),
    route: () => null,
    api: { receive: async () => ({ code: 200 }), receiveAll: async () => ({ code: 200 }), lookupOffline: async () => ({ code: 200, data: [] }) },
    emit: (event, payload) => events.push([event, payload]),
    refresher,
    now: () => 1_700_000_000_000,
  });
  const handlers = groupEventHandlers({
    userId: () => ME,
    getGroup,
    getUserInfo: async () => ({ code: 200, data: { id: 2, name: '陈默' } }),
    emit: (event, payload) => events.push([event, payload]),
    storeMessage: (r) => dispatcher.handleMessages([r]),
    refresh: () => refresher.request({ list: true }),
    now: () => 1_700_000_000_000,
  });
  for (const [action, handler] of Object.entries(handlers)) dispatcher.onEvent(action, handler);
  const handle = (over: Partial<InboundRecord>) =>
    dispatcher.handleEvent({ id: String(nextId++), action: '300', sender: String(GROUP), receiver: String(ME), extra: '2', title: '{"name":"陈默"}', content: '', format: '0', timestamp: 1_700_000_000_000 + nextId, ...over });
  return { handle, events, getGroup };
}

const reply = async () => (await ReplyService.getTable({ type: 'group', sender: GROUP }))[0];
const tips = async () => (await MessageService.getTable({ type: 'group', sender: GROUP })).map((m) => String(m.content));

beforeEach(async () => {
  await initUserDatabase(`groups-${++dbCounter}`);
});
afterEach(async () => {
  await Promise.all(refreshers.splice(0).map((r) => r.request({ list: false })));
  closeUserDb();
});

describe('texts', () => {
  it.each([
    [['甲', '乙'], '甲、乙、我'],
    [['甲', '乙', '丙'], '甲、乙、我等'],
    [['甲'], '甲、我'],
  ])('a group of %j is named %s', (chosen, name) => {
    expect(newGroupName(chosen, '我')).toBe(name);
  });

  it.each([
    [['甲', '乙', '丙'], `林晓邀请${highlight('甲、乙、丙')}加入群聊`],
    [['甲', '乙', '丙', '丁'], `林晓邀请${highlight('甲、乙、丙')}...等加入群聊`],
  ])('311 with %j', (names, text) => {
    expect(joinedText('林晓', names)).toBe(text);
  });

  it('names from others cannot inject markup', () => {
    expect(highlight('<img src=x onerror=alert(1)>')).toBe('<span class="text-blue padding-lr-sm">&lt;img src=x onerror=alert(1)&gt;</span>');
  });
});

describe('local groups', () => {
  it('a group stored again is present with the new members and keeps its other fields', async () => {
    await insertGroup(serverGroup());
    await GroupService.editData(GROUP, { remove: 1, disturb: 1 });
    await insertGroup(serverGroup({ name: '改名了', memberList: [{ uid: 3, name: '王芳', type: 1 }] }));
    expect((await findGroups()).map((g) => [g.name, g.disturb])).toEqual([['项目群', 1]]);
    expect((await findMembers(GROUP)).map((m) => m.uid)).toEqual([3]);
  });
});

describe('group records', () => {
  it('300 brings the group with its members, robots and a conversation naming the inviter', async () => {
    const { handle, events } = setup();
    await handle({ action: '300' });
    expect((await findGroups()).map((g) => g.id)).toEqual([GROUP]);
    expect((await findMembers(GROUP)).map((m) => m.uid)).toEqual([2, ME]);
    expect((await reply())?.name).toBe('项目群');
    expect(await tips()).toEqual([`${highlight('陈默')}邀请您加入群聊`]);
    expect(events).toContainEqual(['refreshGroupMember', { id: GROUP }]);
  });

  it('300 for a group the server does not give stores nothing', async () => {
    const { handle } = setup(vi.fn(async () => ({ code: 404, data: null })));
    await handle({ action: '300' });
    expect(await findGroups()).toEqual([]);
    expect(await reply()).toBeUndefined();
  });

  it('301 takes the group away and marks its conversation removed, with one tip', async () => {
    const { handle } = setup();
    await handle({ action: '300' });
    await handle({ action: '301' });
    expect(await findGroups()).toEqual([]);
    expect(await findMembers(GROUP)).toEqual([expect.objectContaining({ uid: 2 })]);
    expect((await reply())?.remove).toBe(1);
    expect((await tips()).at(-1)).toBe(`${highlight('陈默')}将您移出群聊`);
    // A second one for a conversation already removed adds no tip.
    await handle({ action: '301' });
    expect(await tips()).toHaveLength(2);
    expect((await reply())?.remove).toBe(1);
  });

  it('records for an unknown group are dropped', async () => {
    const { handle } = setup();
    for (const action of ['301', '302', '304', '308', '311']) await handle({ action, content: action === '311' ? '{"3":"王芳"}' : '新名字' });
    expect(await GroupService.getTable()).toEqual([]);
    expect(await MessageService.getTable()).toEqual([]);
  });

  it('302 without a conversation deletes the membership but stores no tip', async () => {
    const { handle } = setup();
    await insertGroup(serverGroup());
    await handle({ action: '302', content: '2', title: '{"name":"陈默"}' });
    expect((await findMembers(GROUP)).map((m) => m.uid)).toEqual([ME]);
    expect(await MessageService.getTable()).toEqual([]);
  });

  it('311 adds the members, names them, and raises no badge', async () => {
    const { handle } = setup();
    await handle({ action: '300' });
    await MessageService.updateUnreads({ unread: 0 }, { type: 'group' });
    await ReplyService.editDatas({ type: 'group', sender: GROUP }, { badge: 0 });
    await handle({ action: '311', content: '{"3":"王芳","4":"赵磊","5":"小澜","6":"林晓"}', title: '{"name":"陈默"}' });
    expect((await findMembers(GROUP)).map((m) => m.uid).sort()).toEqual([1, 2, 3, 4, 5, 6]);
    expect((await tips()).at(-1)).toBe(joinedText('陈默', ['王芳', '赵磊', '小澜', '林晓']));
    expect((await reply())?.badge).toBe(0);
  });

  it('304, 305, 307 and 308 change the group and its conversation', async () => {
    const { handle } = setup();
    await handle({ action: '300' });
    await handle({ action: '304', content: '新名字' });
    await handle({ action: '305', content: '周三评审' });
    await handle({ action: '307', content: String(ME) });
    await handle({ action: '308' });
    const [group] = await GroupService.getTable({ id: GROUP });
    expect(group).toMatchObject({ name: '新名字', notice: '周三评审', uid: ME, state: 1 });
    expect(await reply()).toMatchObject({ name: '新名字', state: 1 });
    expect((await MemberService.getTable({ groupId: GROUP, type: 1 })).map((m) => m.uid)).toEqual([ME]);
    expect(await tips()).toEqual(expect.arrayContaining(['群公告<br/>周三评审', `群主身份已经转让给${highlight('我')}`]));
  });
});
