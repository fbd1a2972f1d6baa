import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const host = vi.hoisted(() => ({
  inHost: true,
  place: { focused: false, visible: true },
  setTrayFlash: vi.fn(async () => null),
  show: vi.fn(async () => null),
  permission: vi.fn(async () => 'granted'),
  playMessageSound: vi.fn(async () => null),
}));
vi.mock('@/features/host', () => ({
  isInDesktopHost: () => host.inHost,
  setTrayFlash: host.setTrayFlash,
  playMessageSound: host.playMessageSound,
  windows: { current: async () => ({ label: 'main', ...host.place }) },
  notifications: { permission: host.permission, requestPermission: host.permission, show: host.show },
}));

import { closeUserDb, GroupService, initUserDatabase, MemberService, OfficialService, ReplyService, UserService } from '@/core/db';
import { setNavigator } from '@/features/windows/navigation';
import { openNotifiedConversation } from './notification-open';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { notifyNewMessage } from './notify';
import { makeCard, withCard } from './popups';
import { isSoundEnabled, notificationsEnabled, NOTIFICATIONS_KEY, SOUNDS_KEY } from './settings';
import { playMessageSound, resetChimeForTests } from './sound';
import { messageText, resolveConversation } from './summary';

beforeEach(async () => {
  localStorage.clear();
  resetChimeForTests();
  vi.clearAllMocks();
  host.inHost = true;
  await initUserDatabase(`alerts-${Math.random()}`);
  await UserService.insert([{ id: 2, name: '王五', alias: '老王', disturb: 0 }]);
  await GroupService.insert([{ id: 50, uid: 3, name: '项目群', disturb: 0 }]);
  store.commit('user/SET_ROUTEPATH', {});
});
afterEach(() => closeUserDb());

describe('settings', () => {
  it.each([
    [null, null, true, true],
    ['{bad', '', true, true],
    ['{"message":false}', 'false', false, false],
    ['{"message":0}', 'true', true, true],
    ['[]', 'nonsense', true, true],
  ])('sounds %s, notifications %s', (sounds, notes, sound, notify) => {
    if (sounds !== null) localStorage.setItem(SOUNDS_KEY, sounds);
    if (notes !== null) localStorage.setItem(NOTIFICATIONS_KEY, notes);
    expect(isSoundEnabled('message')).toBe(sound);
    expect(notificationsEnabled()).toBe(notify);
  });
});

describe('chime', () => {
  it('plays at most once per 700 ms and falls back to the host player when the page refuses', async () => {
    let t = 10_000;
    const playWeb = vi.fn(async () => {
      throw new Error('NotAllowedError');
    });
    const playHost = vi.fn(async () => null);
    const deps = { now: () => t, playWeb, playHost, inHost: () => true };
    await playMessageSound(deps);
    t += 300;
    await playMessageSound(deps);
    t += 500;
    await playMessageSound(deps);
    expect(playWeb).toHaveBeenCalledTimes(2);
    expect(playHost).toHaveBeenCalledTimes(2);
    await playMessageSound({ ...deps, now: () => (t += 1000), inHost: () => false });
    expect(playHost).toHaveBeenCalledTimes(2);
  });
});

describe('pop-up cards', () => {
  it('keeps three, pushing out the oldest', () => {
    let cards = [] as ReturnType<typeof withCard>;
    for (const title of ['a', 'b', 'c', 'd']) {
      cards = withCard(cards, makeCard({ title, body: '', avatar: '', route: null, conversationId: '2', tag: null }, 1, Math.random, '/logo.png'));
    }
    expect(cards.map((c) => c.title)).toEqual(['b', 'c', 'd']);
    expect(cards[0]).toMatchObject({ body: '您收到一条新消息', avatar: '/logo.png', time: '刚刚' });
  });
});

describe('alert texts', () => {
  it.each([
    [{ format: 1, content: '{}' }, '[图片]'],
    [{ format: 0, content: 'a<br/>b<script>alert(1)</script>' }, 'a balert(1)'],
    [{ format: 0, content: '{"text":"<img src=x onerror=alert(1)>hi"}' }, 'hi'],
    [{ format: 0, content: '' }, '[新消息]'],
    [{ format: 0, content: 'x'.repeat(200) }, 'x'.repeat(120)],
  ])('%j -> %s', (m, text) => {
    expect(messageText({ action: '0', sender: 2, ...m })).toBe(text);
  });

  it('names the conversation from the local store', async () => {
    expect(await resolveConversation({ action: '0', sender: 2, content: 'hi' })).toMatchObject({
      title: '老王', body: 'hi', route: { name: 'groupChat', query: { id: '2', action: '0' } },
    });
    expect(await resolveConversation({ action: '3', sender: 50, extra: 3, title: '{"name":"张三"}', content: 'hi' })).toMatchObject({
      title: '项目群', body: '张三：hi',
    });
    expect((await resolveConversation({ action: '2', sender: 10000, content: 'x' })).title).toBe('系统消息');
  });

  it('names a group member as the chat does: remark, then group nickname, then the name on the message', async () => {
    await MemberService.insert([{ groupId: 50, uid: 2, name: '王五', alias: '五哥', remove: 0 }, { groupId: 50, uid: 4, name: '赵六', alias: '六弟', remove: 0 }]);
    const from = (extra: number, name: string) => resolveConversation({ action: '3', sender: 50, extra, title: JSON.stringify({ name }), content: 'hi' });
    expect((await from(2, '王五')).body).toBe('老王：hi');
    expect((await from(4, '赵六')).body).toBe('六弟：hi');
  });
});

describe('notifyNewMessage', () => {
  const popups = vi.fn();
  beforeEach(() => {
    popups.mockReset();
    bus.on('new-message-popup', popups);
  });
  afterEach(() => bus.off('new-message-popup', popups));
  const message = { action: '0', sender: '2', content: 'hi', format: 0 };

  it.each<[string, { focused: boolean; visible: boolean }, boolean, boolean, boolean]>([
    ['in front', { focused: true, visible: true }, true, false, false],
    ['visible, not focused', { focused: false, visible: true }, true, true, true],
    ['hidden in the tray', { focused: false, visible: false }, false, true, true],
  ])('%s: pop-up %s, tray %s, notification %s', async (_what, place, popup, tray, note) => {
    host.place = place;
    await notifyNewMessage(message);
    expect(popups).toHaveBeenCalledTimes(popup ? 1 : 0);
    expect(host.setTrayFlash).toHaveBeenCalledTimes(tray ? 1 : 0);
    expect(host.show).toHaveBeenCalledTimes(note ? 1 : 0);
    if (note) expect(host.show).toHaveBeenCalledWith('老王', 'hi', 'chat:2');
  });

  it('does nothing at all for the chat on screen, and no notification when switched off', async () => {
    host.place = { focused: false, visible: false };
    store.commit('user/SET_ROUTEPATH', { id: '2', action: '0' });
    expect(await notifyNewMessage(message)).toBe(false);
    expect(host.playMessageSound).not.toHaveBeenCalled();
    expect(host.setTrayFlash).not.toHaveBeenCalled();
    store.commit('user/SET_ROUTEPATH', {});
    localStorage.setItem(NOTIFICATIONS_KEY, 'false');
    expect(await notifyNewMessage(message)).toBe(false);
    expect(host.setTrayFlash).toHaveBeenCalledTimes(1);
    expect(host.show).not.toHaveBeenCalled();
  });
});

describe('notifications that lead to their conversation', () => {
  const navigate = vi.fn();
  beforeEach(() => {
    navigate.mockReset();
    setNavigator(navigate);
    store.commit('user/SET_ISLOGIN', true);
  });
  afterEach(() => {
    store.commit('user/SET_ISLOGIN', false);
    vi.unstubAllGlobals();
  });

  it('tags the host notification with the conversation, none for the system channel', async () => {
    host.place = { focused: false, visible: false };
    await notifyNewMessage({ action: '4', sender: '50', extra: 3, title: '{"name":"机器人"}', content: 'hi', format: 0 });
    await notifyNewMessage({ action: '2', sender: '10000', content: '维护', format: 0 });
    expect(host.show.mock.calls.map((c) => (c as unknown[])[2])).toEqual(['group:50', null]);
  });

  it('opens a conversation the store knows, whatever its kind, and nothing for any other tag', async () => {
    await OfficialService.insert([{ id: 7, account: 'weather', name: '天气 服务号', remove: 0, disturb: 0 }]);
    // A stranger's chat: in the list, though not a friend.
    await ReplyService.insert([{ type: 'chat', action: '0', sender: 88, receiver: 1, name: '路人 🙂', badge: 1 }]);
    const cases: Array<[unknown, string | null]> = [
      ['chat:2', '/chat/group-chat?id=2&action=0'],
      ['chat:88', '/chat/group-chat?id=88&action=0'],
      ['group:50', '/chat/group-chat?id=50&action=3'],
      ['official:7', '/micro/chat?id=7&action=200'],
      ['chat:99', null],
      ['group:2', null],
      ['official:50', null],
      ['chat:2&action=3', null],
      [{ tag: 'chat:2' }, null],
    ];
    for (const [tag, path] of cases) {
      navigate.mockReset();
      expect([tag, await openNotifiedConversation(tag)]).toEqual([tag, path !== null]);
      expect(navigate.mock.calls).toEqual(path ? [[path]] : []);
    }
    // Logged out meanwhile: nothing to open.
    store.commit('user/SET_ISLOGIN', false);
    expect(await openNotifiedConversation('chat:2')).toBe(false);
    expect(navigate).not.toHaveBeenCalled();
  });

  const message = { action: '0', sender: '2', content: 'hi', format: 0 };

  it('in a browser, a page not in front gets a notification per conversation that brings it forward and opens it', async () => {
    host.inHost = false;
    const shown: Array<{ title: string; options: NotificationOptions; onclick: ((e: Event) => void) | null; close: () => void }> = [];
    class PageNotification {
      static permission = 'granted';
      onclick: ((e: Event) => void) | null = null;
      close = vi.fn();
      constructor(public title: string, public options: NotificationOptions) {
        shown.push(this);
      }
    }
    vi.stubGlobal('Notification', PageNotification);
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => undefined);
    const hasFocus = vi.spyOn(document, 'hasFocus');

    hasFocus.mockReturnValue(true);
    await notifyNewMessage(message);
    expect(shown).toHaveLength(0);

    hasFocus.mockReturnValue(false);
    await notifyNewMessage(message);
    await notifyNewMessage({ action: '3', sender: '50', extra: 3, title: '{"name":"张三"}', content: '群里', format: 0 });
    expect(shown.map((n) => [n.title, n.options])).toEqual([
      ['老王', { body: 'hi', tag: 'chat:2' }],
      ['项目群', { body: '张三：群里', tag: 'group:50' }],
    ]);
    shown[1].onclick!(new Event('click'));
    expect(focus).toHaveBeenCalledTimes(1);
    expect(shown[1].close).toHaveBeenCalled();
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith('/chat/group-chat?id=50&action=3'));

    // Not allowed, or switched off: none.
    PageNotification.permission = 'default';
    await notifyNewMessage(message);
    PageNotification.permission = 'granted';
    localStorage.setItem(NOTIFICATIONS_KEY, 'false');
    await notifyNewMessage(message);
    expect(shown).toHaveLength(2);
    focus.mockRestore();
    hasFocus.mockRestore();
  });
});
