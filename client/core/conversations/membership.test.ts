import { describe, expect, it } from 'vitest';
import { appBadgeFor, conversationUnreadCount, inConversation } from './membership';

const me = 1;
const rows = [
  { type: 'chat', sender: 2, receiver: 1, unread: 1 },
  { type: 'chat', sender: 1, receiver: 2, unread: 1 },
  { type: 'chat', sender: 3, receiver: 1, unread: 1 },
  { type: 'chat', sender: 2, receiver: 1, unread: 0 },
  { type: 'group', sender: 2, receiver: 1, extra: 5, unread: 1 },
  { type: 'group', sender: 2, receiver: 1, extra: 1, unread: 1 },
];

describe('conversation membership', () => {
  it('takes both directions of a chat and every message of a group, kinds kept apart', () => {
    expect(rows.map((m) => inConversation(m, 'chat', 2, me))).toEqual([true, true, false, true, false, false]);
    expect(rows.map((m) => inConversation(m, 'group', 2, me))).toEqual([false, false, false, false, true, true]);
  });

  it('counts the badge from the party’s unread messages only', () => {
    expect(conversationUnreadCount(rows, 'chat', 2, me)).toBe(1);
    expect(conversationUnreadCount(rows, 'group', 2, me)).toBe(1);
  });

  it.each([
    ['main', true, 5, 5],
    ['main', true, 0, null],
    ['main', false, 5, null],
    ['main_login', true, 5, null],
  ])('window %s, logged in %s, count %s -> %s', (label, loggedIn, count, badge) => {
    expect(appBadgeFor(label as string, loggedIn as boolean, count as number)).toBe(badge);
  });
});
