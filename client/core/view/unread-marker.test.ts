import { describe, expect, it } from 'vitest';
import { firstUnreadRowId, unreadLineAbove } from './unread-marker';

const ME = 7;

describe('the unread line', () => {
  it('stands above the oldest unread message from someone else', () => {
    const chat = [
      { id: 12, unread: 1, receiver: ME, sender: 3 },
      { id: 9, unread: 1, receiver: 3, sender: ME }, // the user's own, unread by the peer
      { id: 10, unread: 0, receiver: ME, sender: 3 },
      { id: 11, unread: 1, receiver: ME, sender: 3 },
    ];
    expect(firstUnreadRowId(chat, 'chat', ME)).toBe(11);
    const group = [
      { id: 5, unread: 1, extra: ME, sender: 1 },
      { id: 6, unread: 1, extra: 8, sender: 1 },
    ];
    expect(firstUnreadRowId(group, 'group', ME)).toBe(6);
    expect(firstUnreadRowId([], 'chat', ME)).toBe(0);
    expect(firstUnreadRowId([{ id: 4, unread: 0, receiver: ME }], 'chat', ME)).toBe(0);
  });

  it.each([
    ['no line', 0, { top: -500 }, false],
    ['line not loaded yet', 11, null, true],
    ['line scrolled out at the top', 11, { top: 40 }, true],
    ['line at the top edge', 11, { top: 99.5 }, false],
    ['line in view', 11, { top: 300 }, false],
  ])('offers the jump when %s', (_, id, line, offered) => {
    expect(unreadLineAbove(id as number, line as { top: number } | null, { top: 100 })).toBe(offered);
  });
});
