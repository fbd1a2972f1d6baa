import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const contactsApi = vi.hoisted(() => ({ setUserDisturb: vi.fn(), deleteUserDisturb: vi.fn() }));
vi.mock('@/features/rest/api/contacts', () => contactsApi);
vi.mock('@/app/messaging', () => ({ updateReply: vi.fn(async () => undefined) }));

import { buildStore } from '@/store';
import { siteinfo } from '@/config/siteinfo';
import { DisturbService, MemberService, ReplyService, UserService } from '@/core/db';
import { closeUserDatabase, initInsertData, initUserDatabase } from '@/features/shell/database';
import { bus } from '@/features/shell/bus';
import { NOTIFICATIONS_KEY } from '@/features/alerts/settings';
import { COLOUR_SKINS, pictureSkin } from './skins';
import { syncAccountData, type SyncDeps } from './sync';
import { editMotto, editName, EMPTY_NAME_TEXT, type ProfileDeps } from './profile';
import { PERMISSION_REFUSED_TEXT, setDesktopNotifications, setSystemNotices, systemNoticesOn } from './general';
import { previewAddress } from './link';

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  contactsApi.setUserDisturb.mockResolvedValue({ code: 200 });
  contactsApi.deleteUserDisturb.mockResolvedValue({ code: 200 });
});

describe('skins', () => {
  const midnight = COLOUR_SKINS.find((s) => s.name === '午夜迷情')!.value;

  it.each([
    ['a picture skin', pictureSkin(3), pictureSkin(3)],
    ['a colour skin', midnight, midnight],
    // Shown as the fallback gradient now, but at the next start the site's default picture comes back.
    ['恢复默认', '', pictureSkin(6)],
  ])('%s is applied at once and is what the next start shows', (_, chosen, afterRestart) => {
    const store = buildStore();
    store.commit('app/SET_SKIN', chosen);
    expect(store.state.app.skin).toBe(chosen);
    expect(buildStore().state.app.skin).toBe(afterRestart);
  });

  it('starts on picture 6 when nothing was chosen', () => {
    expect(siteinfo.skin).toBe(pictureSkin(6));
    expect(buildStore().state.app.skin).toBe(pictureSkin(6));
  });
});

describe('profile edits', () => {
  function deps(answer: unknown = { code: 200 }) {
    let user: Record<string, unknown> | null = { id: 7, name: '林晓', motto: '' };
    const d: ProfileDeps = {
      setName: vi.fn(async () => (answer instanceof Error ? Promise.reject(answer) : answer) as never),
      setMotto: vi.fn(async () => answer as never),
      upload: vi.fn(),
      user: () => user as never,
      commitUser: vi.fn((u) => void (user = u)),
    };
    return { d, user: () => user };
  }

  it('stores a trimmed name once the server took it, without asking again for the same name', async () => {
    const t = deps();
    expect(await editName('  林小晓 ', t.d)).toBeNull();
    expect(t.d.setName).toHaveBeenCalledWith('林小晓');
    expect(t.user()).toMatchObject({ id: 7, name: '林小晓' });
    expect(await editName('林小晓', t.d)).toBeNull();
    expect(t.d.setName).toHaveBeenCalledTimes(1);
    expect(await editMotto('今天也要开心', t.d)).toBeNull();
    expect(t.user()).toMatchObject({ name: '林小晓', motto: '今天也要开心' });
  });

  it.each([
    ['an empty name, never sent', '   ', { code: 200 }, EMPTY_NAME_TEXT, 0],
    ['a refusal', '新名字', { code: 400, message: '昵称不能为空' }, '昵称不能为空', 1],
    ['a transport failure', '新名字', new Error('Network Error'), 'Network Error', 1],
  ])('%s leaves the store as it was', async (_, text, answer, shown, calls) => {
    const t = deps(answer);
    expect(await editName(text, t.d)).toBe(shown);
    expect(t.d.setName).toHaveBeenCalledTimes(calls);
    expect(t.d.commitUser).not.toHaveBeenCalled();
    expect(t.user()).toMatchObject({ name: '林晓' });
  });
});

describe('data synchronisation', () => {
  afterEach(() => closeUserDatabase());

  const snapshot = (name: string) => ({
    code: 200,
    data: {
      friendList: [{ id: 5, name }],
      groupList: [{ id: 9, uid: 5, name: 'G', memberList: [{ uid: 5, groupId: 9, name }] }],
    },
  });

  async function seeded() {
    await initUserDatabase(7);
    await MemberService.clearTable();
    await initInsertData(snapshot('陈默'), { code: 200, data: {} });
  }

  const sync = (second: SyncDeps['second'], first: SyncDeps['first'] = async () => snapshot('陈小默')) => {
    const refreshViews = vi.fn(async () => undefined);
    return {
      refreshViews,
      run: syncAccountData({ first, second, emptyMembers: () => MemberService.clearTable(), load: initInsertData, refreshViews }),
    };
  };

  it('reloads the local store from the server and refreshes the views', async () => {
    await seeded();
    const s = sync(async () => ({ code: 200, data: {} }));
    expect(await s.run).toBeNull();
    expect((await UserService.getTable({ id: 5 }))[0]).toMatchObject({ name: '陈小默' });
    expect(await MemberService.getTable({ groupId: 9 })).toEqual([expect.objectContaining({ uid: 5, name: '陈小默' })]);
    expect(s.refreshViews).toHaveBeenCalled();
  });

  it.each([
    ['the second half is refused', async () => ({ code: 500, message: '服务器繁忙' }), /服务器繁忙/],
    ['the second half never comes', async () => Promise.reject(new Error('Network Error')), /Network Error/],
  ])('loses nothing when %s', async (_, second, shown) => {
    await seeded();
    const s = sync(second as SyncDeps['second']);
    expect(await s.run).toMatch(shown);
    expect(await MemberService.getTotals()).toBe(1);
    expect((await UserService.getTable({ id: 5 }))[0]).toMatchObject({ name: '陈默' });
    expect(s.refreshViews).not.toHaveBeenCalled();
  });
});

describe('general switches', () => {
  afterEach(() => closeUserDatabase());

  it('mutes the system notices here and on the server, and unmutes them again', async () => {
    await initUserDatabase(7);
    await ReplyService.insert([{ type: 'system', sender: 0, receiver: 7, action: '2', disturb: 0 }]);
    expect(await systemNoticesOn()).toBe(true);

    await setSystemNotices(false);
    expect(await systemNoticesOn()).toBe(false);
    expect(await DisturbService.getTable({ type: 3 })).toEqual([expect.objectContaining({ targetId: 0, type: 3 })]);
    expect((await ReplyService.getTable({ type: 'system' }))[0]).toMatchObject({ disturb: 1 });
    expect(contactsApi.setUserDisturb).toHaveBeenCalledWith({ targetId: 0, type: 3 });

    await setSystemNotices(true);
    expect(await DisturbService.getTotals({ type: 3 })).toBe(0);
    expect((await ReplyService.getTable({ type: 'system' }))[0]).toMatchObject({ disturb: 0 });
    expect(contactsApi.deleteUserDisturb).toHaveBeenCalledWith({ targetId: 0, type: 3 });
  });

  it.each([
    ['on, permitted', true, true, true, undefined],
    ['on, refused by the system', true, false, false, PERMISSION_REFUSED_TEXT],
    ['off', false, false, false, undefined],
  ])('desktop notifications %s', async (_, wanted, permitted, stored, error) => {
    const heard: unknown[] = [];
    const listener = (v: unknown) => heard.push(v);
    bus.on('notification-setting', listener);
    const outcome = await setDesktopNotifications(wanted, async () => permitted);
    bus.off('notification-setting', listener);
    expect(outcome).toEqual({ value: stored, ...(error ? { error } : {}) });
    expect(localStorage.getItem(NOTIFICATIONS_KEY)).toBe(String(stored));
    expect(heard).toEqual([stored]);
  });
});

describe('link preview', () => {
  it.each([
    ['https://example.com/a?b=1', 'https://example.com/a?b=1'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080/'],
    ['javascript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['/my/setting', null],
    [undefined, null],
  ])('%s may be shown: %s', (given, shown) => {
    expect(previewAddress(given)).toBe(shown);
  });
});
