import { describe, expect, it } from 'vitest';
import { neighbour } from './neighbour';
import { lastEditableText } from '@/core/view/message-view';

describe('moving through the list', () => {
  const list = ['a', 'b', 'c', 'd'];
  const unread = new Set(['a', 'c']);
  const hasUnread = (x: string) => unread.has(x);
  it.each([
    ['next', 1, 1, undefined, 'c'],
    ['previous', 1, -1, undefined, 'a'],
    ['past the end', 3, 1, undefined, null],
    ['before the start', 0, -1, undefined, null],
    ['down with nothing open', -1, 1, undefined, 'a'],
    ['up with nothing open', -1, -1, undefined, 'd'],
    ['next unread', 0, 1, hasUnread, 'c'],
    ['next unread round the end', 2, 1, hasUnread, 'a'],
    ['previous unread round the start', 0, -1, hasUnread, 'c'],
    ['unread with nothing open, going up', -1, -1, hasUnread, 'c'],
  ])('%s', (_, current, step, wanted, expected) => {
    expect(neighbour(list, current as number, step as 1 | -1, wanted as ((x: string) => boolean) | undefined)).toBe(expected);
  });

  it('finds no other unread entry when only the open one has some, nor anything in an empty list', () => {
    expect(neighbour(list, 0, 1, (x) => x === 'a')).toBeNull();
    expect(neighbour([], -1, 1)).toBeNull();
  });
});

describe('Up in an empty editor takes back', () => {
  const ME = 7;
  const now = 1_700_000_000_000;
  const mine = (id: number, over: Record<string, unknown> = {}) =>
    ({ id, sender: ME, receiver: 3, type: 'chat', action: '0', format: 0, content: `t${id}`, timestamp: now - 1000, ...over });
  const theirs = (id: number) => ({ id, sender: 3, receiver: ME, type: 'chat', action: '0', format: 0, timestamp: now });

  it.each([
    ['the newest own text, past the peer\'s answer', [mine(1), mine(2), theirs(3)], 2],
    ['a text before a picture of the user', [mine(1), mine(2, { format: 1 })], 1],
    ['nothing when the newest own text is older than the recall window', [mine(1), mine(2, { timestamp: now - 5 * 60_000 - 1 })], null],
    ['nothing for a failed or sending one', [mine(1, { fail: 1 })], null],
    ['an older one past a recalled one', [mine(1), mine(2, { action: '101' })], 1],
    ['nothing in an empty chat', [], null],
  ])('%s', (_, messages, expected) => {
    expect(lastEditableText(messages as never, ME, now)?.id ?? null).toBe(expected);
  });
});
