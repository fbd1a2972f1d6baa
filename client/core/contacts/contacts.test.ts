import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BothService,
  closeUserDb,
  DepartmentMemberService,
  DepartmentService,
  DisturbService,
  FriendService,
  initUserDatabase,
  MemberService,
  OrgRelationService,
  ReplyService,
  UserService,
} from '../db';
import { deleteLocalFriend, findFriends, insertFriend, relationOf, setPersonDisturb } from './relations';
import { findApply, setApplyUnread } from './applies';
import { ACCEPTED_TEXT, contactEventHandlers, type ContactEventDeps } from './events';
import { findOrgMembers } from './organization';

let n = 0;
beforeEach(async () => {
  await initUserDatabase(`contacts${++n}`);
});
afterEach(() => closeUserDb());

const colleague = { id: 4, name: '赵磊', organizationId: 1 };

describe('relations', () => {
  it('a colleague who becomes a friend moves to Boths and back again when removed', async () => {
    await OrgRelationService.insert([colleague]);
    await UserService.insert([{ ...colleague, remove: 0, disturb: 0 }]);
    await insertFriend(4, { id: 4, name: '赵磊', gender: '1' });
    expect(await OrgRelationService.getTable()).toEqual([]);
    expect((await BothService.getTable())[0]).toMatchObject({ id: 4, organizationId: 1, gender: 1 });
    expect(await relationOf(4)).toBe('both');

    await deleteLocalFriend(4);
    expect(await BothService.getTable()).toEqual([]);
    expect(await relationOf(4)).toBe('colleague');
    expect((await UserService.getTable({ id: 4 }))[0].remove).toBe(0);
  });

  it('a plain friend removed is gone from Friends and marked removed in Users', async () => {
    await insertFriend(7, { id: 7, name: 'Amy' });
    expect(await relationOf(7)).toBe('friend');
    expect((await findFriends('am')).map((u) => u.id)).toEqual([7]);
    await deleteLocalFriend(7);
    expect(await FriendService.getTable()).toEqual([]);
    expect((await UserService.getTable({ id: 7 }))[0].remove).toBe(1);
    expect(await findFriends()).toEqual([]);
    expect(await relationOf(7)).toBe('stranger');
    expect(await relationOf(7, 7)).toBe('me');
  });

  it('do-not-disturb for a person marks them and their conversation, and the entry goes again when off', async () => {
    await insertFriend(7, { id: 7, name: 'Amy' });
    await ReplyService.insert([{ sender: 7, receiver: 1, type: 'chat', action: '0', disturb: 0 }]);
    await setPersonDisturb(7, 1);
    await setPersonDisturb(7, 1);
    expect(await DisturbService.getTable()).toMatchObject([{ targetId: 7, type: 1 }]);
    expect((await UserService.getTable({ id: 7 }))[0].disturb).toBe(1);
    expect((await ReplyService.getTable({ type: 'chat', sender: 7 }))[0].disturb).toBe(1);
    await setPersonDisturb(7, 0);
    expect(await DisturbService.getTable()).toEqual([]);
    expect((await UserService.getTable({ id: 7 }))[0].disturb).toBe(0);
    expect((await ReplyService.getTable({ type: 'chat', sender: 7 }))[0].disturb).toBe(0);
  });

  it('finds friends by name or remark name', async () => {
    await UserService.insert([
      { id: 2, name: '陈默', alias: '老陈', remove: 0, disturb: 0 },
      { id: 3, name: '王芳', remove: 0, disturb: 0 },
      { id: 5, name: '陈旧', remove: 1, disturb: 0 },
    ]);
    expect((await findFriends('老陈')).map((u) => u.id)).toEqual([2]);
    expect((await findFriends('陈')).map((u) => u.id)).toEqual([2]);
    expect((await findFriends(undefined, [3, 5])).map((u) => u.id)).toEqual([3]);
  });
});

function deps(over: Partial<ContactEventDeps> = {}) {
  const people: Record<number, Record<string, unknown>> = { 7: { id: 7, name: 'Amy' }, 4: { ...colleague } };
  const d = {
    getUserInfo: vi.fn(async (id: number) => (people[id] ? { code: 200, data: people[id] } : { code: 404, data: null })),
    emit: vi.fn(),
    storeMessage: vi.fn(async () => undefined),
    refresh: vi.fn(async () => undefined),
    setApplies: vi.fn(),
    accountData: vi.fn(async () => [{ code: 200, data: {} }, { code: 200, data: {} }] as never),
    now: () => 1000,
    ...over,
  };
  return { d, on: contactEventHandlers(d) };
}

const record = (action: string, sender: number, content = '', timestamp = 500) => ({
  id: `${action}${sender}${timestamp}`,
  action,
  sender: String(sender),
  receiver: '1',
  content,
  timestamp,
});

describe('friend events', () => {
  it('a new name shows at once in the conversation entry, the member rows and the contacts; a motto only in the profile', async () => {
    await insertFriend(7, { id: 7, name: 'Amy', motto: 'old' });
    await ReplyService.insert([
      { sender: 7, receiver: 1, type: 'chat', action: '0', name: 'Amy', alias: '', updatetime: 1 },
      { sender: 7, receiver: 1, type: 'group', action: '3', name: '群7', alias: '', updatetime: 2 },
    ]);
    await MemberService.insert([{ groupId: 3, uid: 7, name: 'Amy', type: 0, remove: 0 }]);
    const { d, on } = deps();

    await on['103'](record('103', 7, 'Amy Lin + 林 & co'));
    const chat = (await ReplyService.getTable({ type: 'chat', sender: 7 }))[0];
    expect(chat.name).toBe('Amy Lin + 林 & co');
    expect((await ReplyService.getTable({ type: 'group', sender: 7 }))[0].name).toBe('群7');
    expect((await MemberService.getTable({ uid: 7 }))[0].name).toBe('Amy Lin + 林 & co');
    expect((await FriendService.getTable({ id: 7 }))[0]).toMatchObject({ name: 'Amy Lin + 林 & co', motto: 'old' });
    expect(d.emit).toHaveBeenCalledWith('updateReply', { chatid: 7 });
    expect(d.emit).toHaveBeenCalledWith('RefreshBook', { id: 7 });
    expect(d.refresh).toHaveBeenCalledWith({ list: true });

    const emit = vi.fn();
    const motto = deps({ emit }).on;
    await motto['104'](record('104', 7, '新签名'));
    expect((await UserService.getTable({ id: 7 }))[0]).toMatchObject({ motto: '新签名' });
    expect(emit).toHaveBeenCalledWith('refreshUser', { id: 7 });
    expect(emit).not.toHaveBeenCalledWith('updateReply', expect.anything());
  });

  it('a second request replaces the first and is unread again; an unknown requester is dropped', async () => {
    const { d, on } = deps();
    await on['105'](record('105', 7, '你好', 500));
    await setApplyUnread();
    await on['105'](record('105', 7, '我是Amy', 600));
    await on['105'](record('105', 99, '谁'));
    const applies = await findApply();
    expect(applies).toEqual([
      expect.objectContaining({ id: 7, name: 'Amy', content: '我是Amy', unread: 1, status: 0, updatetime: 600 }),
    ]);
    expect(d.setApplies).toHaveBeenLastCalledWith(applies);
    expect(d.emit).toHaveBeenCalledWith('newFriend');
    expect(d.refresh).toHaveBeenCalledWith({ tabs: true, list: false });
    expect(d.emit).toHaveBeenCalledTimes(2);
  });

  it('an acceptance adds the friend and stores the greeting as their chat message', async () => {
    await OrgRelationService.insert([colleague]);
    const { d, on } = deps();
    await on['106'](record('106', 4));
    expect(await relationOf(4)).toBe('both');
    expect(d.storeMessage).toHaveBeenCalledWith(expect.objectContaining({ action: '106', sender: '4', content: ACCEPTED_TEXT }));
    expect(d.emit).toHaveBeenCalledWith('RefreshBook', { id: 4 });
  });

  it('a removal keeps the conversation but marks it gone', async () => {
    await insertFriend(7, { id: 7, name: 'Amy' });
    await ReplyService.insert([{ sender: 7, receiver: 1, type: 'chat', action: '0', name: 'Amy', remove: 0 }]);
    const { d, on } = deps();
    await on['107'](record('107', 7));
    expect((await ReplyService.getTable())[0].remove).toBe(1);
    expect(await relationOf(7)).toBe('stranger');
    expect(d.emit).toHaveBeenCalledWith('updateReply', { chatid: 7 });
  });

  it('an organization change reloads the organization tables only when both answers came', async () => {
    await DepartmentService.insert([{ id: 9, organizationId: 1, name: '旧部门', leaderUid: 0 }]);
    const org = { id: 1, name: '澜歌', departmentList: [{ id: 2, name: '新部门', leaderUid: 0, parentId: 0 }], memberList: [] };
    const failing = deps({ accountData: vi.fn(async () => [{ code: 200, data: {} }, { code: 500 }] as never) });
    await failing.on['401'](record('401', 1));
    expect((await DepartmentService.getTable()).map((x) => x.id)).toEqual([9]);
    const { d, on } = deps({ accountData: vi.fn(async () => [{ code: 200, data: {} }, { code: 200, data: { organization: org } }] as never) });
    await on['401'](record('401', 1));
    expect((await DepartmentService.getTable()).map((x) => x.name)).toEqual(['新部门']);
    expect(d.emit).toHaveBeenCalledWith('refreshOrg', { id: 1 });
  });

  it('an organization answer with a row the store refuses keeps the directory as it was', async () => {
    await DepartmentService.insert([{ id: 9, organizationId: 1, name: '旧部门', leaderUid: 0 }]);
    await DepartmentMemberService.insert([{ id: 1, uid: 4, departmentId: 9, name: '赵磊', organizationId: 1, title: '产品经理', remove: 0 }]);
    const org = { id: 1, name: '澜歌', departmentList: [{ id: 2, name: '新部门', leaderUid: 0 }, { name: '无编号' }], memberList: [] };
    const { on } = deps({ accountData: vi.fn(async () => [{ code: 200, data: {} }, { code: 200, data: { organization: org } }] as never) });
    await expect(on['401'](record('401', 1))).rejects.toThrow();
    expect((await DepartmentService.getTable()).map((x) => x.name)).toEqual(['旧部门']);
    expect((await DepartmentMemberService.getTable()).map((x) => x.uid)).toEqual([4]);
  });
});

describe('department members', () => {
  it('puts the leader first and marks them; a leader outside the department gets no entry', async () => {
    await DepartmentService.insert([
      { id: 1, organizationId: 1, name: '研发', leaderUid: 3, remove: 0 },
      { id: 2, organizationId: 1, name: '市场', leaderUid: 99, remove: 0 },
    ]);
    const member = (id: number, uid: number, departmentId: number, name: string) => ({
      id, uid, departmentId, name, organizationId: 1, title: '工程师', remove: 0,
    });
    await DepartmentMemberService.insert([member(1, 2, 1, '甲'), member(2, 3, 1, '乙'), member(3, 4, 2, '丙')]);
    expect((await findOrgMembers(1)).map((m) => [m.uid, Boolean(m.leader)])).toEqual([[3, true], [2, false]]);
    expect((await findOrgMembers(2)).map((m) => [m.uid, Boolean(m.leader)])).toEqual([[4, false]]);
    expect((await findOrgMembers(1, '甲')).map((m) => m.uid)).toEqual([2]);
  });
});
