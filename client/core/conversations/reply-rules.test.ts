import { describe, expect, it } from 'vitest';
import { tabBadges, rowBadge } from './badges';
import { groupAvatarColumns, groupAvatarMembers } from './list';
import { readReport, unreadFromOthers } from './read-report';
import { replyBody } from './reply-body';
import { addMentionMarker, chatType, planReplyUpdate, type ConversationUpdate } from './reply-rules';
import { hitRoute } from './search';

const me = { userId: 1, userName: '我' };
const chatMsg: ConversationUpdate = { id: 500, action: '0', sender: 2, receiver: 1, content: 'hi', timestamp: 1000 };
const groupMsg: ConversationUpdate = { id: 600, action: '3', sender: 50, receiver: 1, extra: 2, content: 'hi', timestamp: 2000 };

describe('chatType', () => {
  it.each([
    ['0', 'chat'], ['101', 'chat'], ['2', 'system'], ['3', 'group'], ['4', 'group'],
    ['310', 'group'], ['398', 'group'], ['399', 'chat'], ['200', 'official'], ['900', 'chat'],
  ])('%s is %s', (action, kind) => {
    expect(chatType(action)).toBe(kind);
  });
});

describe('an incoming record on an existing conversation', () => {
  it.each<[string, ConversationUpdate, { id: number; action: string } | null, boolean]>([
    ['a peer message in the background counts', chatMsg, null, true],
    ['a message of the open chat does not', chatMsg, { id: 2, action: '0' }, false],
    ['another chat being open does not stop it', chatMsg, { id: 3, action: '0' }, true],
    ['the user’s own message never counts', { ...chatMsg, sender: 1 }, null, false],
    ['a message sent on another device (109) does not', { ...chatMsg, action: '109' }, null, false],
    ['a group message counts', groupMsg, null, true],
    ['a robot message for the open group does not', { ...groupMsg, action: '4' }, { id: 50, action: '3' }, false],
    ['own group message from another device (320) does not', { ...groupMsg, action: '320', extra: 1 }, null, false],
  ])('%s', (_what, record, route, counts) => {
    expect(planReplyUpdate({}, record, { ...me, route }).recountBadge).toBe(counts);
  });

  it('adds one mention marker per member and revives a removed conversation', () => {
    const at = { ...groupMsg, content: '@我  看这里' };
    const first = planReplyUpdate({ remove: 1 }, at, { ...me, route: null });
    expect(first).toMatchObject({ recountBadge: true, clearRemove: true, updatetime: 2000, messageId: 600 });
    expect(JSON.parse(first.symbols!)).toEqual([{ action: '3', extra: 2, isClick: 0, isT: 1, sender: '3' }]);

    const again = planReplyUpdate({ symbols: first.symbols }, at, { ...me, route: null });
    expect(again.symbols).toBeUndefined();

    const other = planReplyUpdate({ symbols: first.symbols }, { ...at, extra: 3 }, { ...me, route: null });
    expect(JSON.parse(other.symbols!).map((m: { extra: number }) => m.extra)).toEqual([2, 3]);
  });

  it('marks "atAll" titles and ignores mentions in the open group', () => {
    const all = { ...groupMsg, title: '{"name":"x","atAll":1}' };
    expect(planReplyUpdate({}, all, { ...me, route: null }).symbols).toBeDefined();
    expect(planReplyUpdate({}, all, { ...me, route: { id: 50, action: '3' } }).symbols).toBeUndefined();
  });

  it('keeps pointing at the newest message when an older one of the user is applied after it', () => {
    const answered = { updatetime: 5000, messageId: 700 };
    const forwarded = { ...chatMsg, id: 650, sender: 1, receiver: 2, timestamp: 4000 };
    expect(planReplyUpdate(answered, forwarded, { ...me, route: null })).toMatchObject({ updatetime: 5000, messageId: 700 });
    expect(planReplyUpdate(answered, { ...forwarded, timestamp: 6000 }, { ...me, route: null })).toMatchObject({ updatetime: 6000, messageId: 650 });
    expect(planReplyUpdate({ updatetime: 5000, messageId: 0 }, forwarded, { ...me, route: null })).toMatchObject({ updatetime: 4000, messageId: 650 });
  });

  it('survives broken symbols', () => {
    expect(JSON.parse(addMentionMarker('not json', 4))).toHaveLength(1);
  });
});

describe('the row a first message creates', () => {
  const rows = { user: { name: '王五', alias: '老王', disturb: 1 }, group: { name: '群', uid: 9, notice: 'n' } };
  it('starts a chat with one unread from the peer', () => {
    expect(replyBody(chatMsg, 2, 1, { route: null, userName: '我', rows })).toMatchObject({
      sender: 2, receiver: 1, type: 'chat', action: '0', name: '王五', alias: '老王', disturb: 1,
      badge: 1, top: 0, remove: 0, messageId: 500, updatetime: 1000,
    });
  });

  it.each<[string, ConversationUpdate, number]>([
    ['open chat', chatMsg, 0],
    ['sent from another device', { ...chatMsg, action: '109', sender: 1, extra: 2 }, 0],
    ['call signalling', { ...chatMsg, action: '901' }, 0],
  ])('no badge for %s', (_what, record, badge) => {
    const route = _what === 'open chat' ? { id: 2, action: '0' } : null;
    expect(replyBody(record, 2, 1, { route, userName: '我', rows }).badge).toBe(badge);
  });

  it('starts a group with a mention marker and the system channel with its fixed name', () => {
    const g = replyBody({ ...groupMsg, content: '@我 hi' }, 50, 1, { route: null, userName: '我', rows });
    expect(g).toMatchObject({ type: 'group', action: '3', name: '群', uid: 9, badge: 1 });
    expect(JSON.parse(String(g.symbols))).toHaveLength(1);
    const s = replyBody({ id: 1, action: '2', sender: 10000, timestamp: 5 }, 10000, 1, { route: null, userName: '我', rows: { systemMuted: true } });
    expect(s).toMatchObject({ type: 'system', action: '2', name: '系统通知', disturb: 1, badge: 1 });
  });
});

describe('badges', () => {
  const unread = [
    { type: 'chat', sender: 2, receiver: 1, unread: 1 },
    { type: 'chat', sender: 3, receiver: 1, unread: 1 },
    { type: 'chat', sender: 1, receiver: 2, unread: 1 },
    { type: 'group', sender: 50, extra: 2, unread: 1 },
    { type: 'group', sender: 50, extra: 1, unread: 1 },
    { type: 'group', sender: 51, extra: 2, unread: 1 },
    { type: 'system', sender: 10000, receiver: 1, unread: 1 },
    { type: 'official', sender: 70, receiver: 1, unread: 1 },
    { type: 'chat', sender: 2, receiver: 1, unread: 0 },
  ];
  it('counts messages from others, leaving muted parties out of the tabs', () => {
    const disturbs = [{ type: 1, targetId: 3 }, { type: 2, targetId: 51 }, { type: 3, targetId: 10000 }];
    expect(tabBadges(unread, disturbs, 2, 1)).toEqual({ chatNumber: 3, bookNumber: 2, appBadge: 5 });
    expect(tabBadges(unread, [], 0, 1).chatNumber).toBe(6);
  });

  it('keeps a muted row’s count but shows no number', () => {
    expect(rowBadge({ badge: 4, disturb: 1 })).toBe(0);
    expect(rowBadge({ badge: 4, disturb: 0 })).toBe(4);
  });
});

describe('list', () => {
  it('draws up to 9 members, owner first, in rows of 3, 2 or 1', () => {
    const members = Array.from({ length: 12 }, (_, i) => ({ uid: i, type: i === 10 ? 1 : 0 }));
    expect(groupAvatarMembers(members).map((m) => m.uid)).toEqual([10, 0, 1, 2, 3, 4, 5, 6, 7]);
    expect([1, 2, 4, 5, 9].map(groupAvatarColumns)).toEqual([1, 2, 2, 3, 3]);
  });

  it('opens a search hit in the conversation’s own route', () => {
    expect(hitRoute({ type: 'chat', sender: 2, action: '0' })).toEqual({ name: 'groupChat', query: { id: '2', action: '0' } });
    expect(hitRoute({ type: 'system', sender: 10000, action: '2' }).query.action).toBe('2');
    expect(hitRoute({ type: 'official', sender: 70, action: '200' }).name).toBe('microChat');
  });
});

describe('read reports', () => {
  const page = [
    { messageId: 11, sender: 2, receiver: 1, extra: 2, unread: 1 },
    { messageId: 12, sender: 1, receiver: 2, extra: 1, unread: 1 },
    { messageId: 13, sender: 2, receiver: 1, extra: 3, unread: 1 },
    { messageId: 14, sender: 2, receiver: 1, extra: 2, unread: 0 },
  ];
  it('reports a chat’s unread messages from the peer', () => {
    const read = unreadFromOthers(page, 'chat', 1);
    expect(readReport('chat', 2, read)).toEqual({ path: '/message/read', body: { idList: [11, 13], uid: 2 } });
  });

  it('groups a group’s reports by the member who wrote them', () => {
    const read = unreadFromOthers(page, 'group', 1);
    expect(readReport('group', 50, read)).toEqual({
      path: '/message/read/group',
      body: { content: { '2': [11], '3': [13] }, groupId: 50 },
    });
  });

  it('reports nothing for system channels or when nothing was read', () => {
    expect(readReport('system', 10000, page)).toBeNull();
    expect(readReport('chat', 2, [])).toBeNull();
  });
});
