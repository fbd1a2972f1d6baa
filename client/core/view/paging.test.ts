import { describe, expect, it } from 'vitest';
import { canLoadOlder, historyFooter, isScrolledToBottom, jumpLowerBound, mergeMessage, prependPage } from './paging';

describe('paging', () => {
  it('prepends a newest-first page oldest at the top and moves the cursor', () => {
    const first = prependPage([], [{ id: 30 }, { id: 29 }, { id: 28 }], 0);
    expect(first).toEqual({ messages: [{ id: 28 }, { id: 29 }, { id: 30 }], firstId: 28 });
    const second = prependPage(first.messages, [{ id: 27 }, { id: 26 }], first.firstId);
    expect(second.messages.map((m) => m.id)).toEqual([26, 27, 28, 29, 30]);
    expect(prependPage(second.messages, [], 26).firstId).toBe(26);
  });

  it.each([
    [0, 0, 5, false],
    [40, 0, 5, true],
    [40, 4, 5, false],
    [40, 0, 1, false],
  ])('cursor %s, page %s of %s: loads older %s', (firstId, page, status, expected) => {
    expect(canLoadOlder(firstId, page, status)).toBe(expected);
  });

  it('jumps from 10 row ids below the target', () => {
    expect(jumpLowerBound(120)).toBe(110);
  });

  // Measured from the end of the content, so the list's own padding never puts a reader at the end "above" it.
  it.each([
    ['scrolled to the very end', 1600, 1000, 600, true],
    ['within the slack', 1600, 980, 600, true],
    ['a little further up', 1600, 979, 600, false],
    ['a list that fits the view', 400, 0, 600, true],
  ])('%s: at the bottom %s', (_n, scrollHeight, scrollTop, viewHeight, expected) => {
    expect(isScrolledToBottom(scrollHeight, scrollTop, viewHeight)).toBe(expected);
  });
});

describe('a message announced for the open conversation', () => {
  const shown = [{ id: 1, messageId: 100, c: 'a' }, { id: 2, messageId: 200, c: 'b' }];
  it.each([
    ['replaces a shown one in place by server id', { id: 2, messageId: 200, c: 'B' }, undefined, false, ['a', 'B'], false],
    ['appends a new one and follows when at the bottom', { id: 3, messageId: 300, c: 'c' }, undefined, true, ['a', 'b', 'c'], true],
    ['does not follow when scrolled up', { id: 3, messageId: 300, c: 'c' }, undefined, false, ['a', 'b', 'c'], false],
    ['reset 1 moves it to the end and scrolls', { id: 1, messageId: 100, c: 'A' }, 1, false, ['b', 'A'], true],
    ['reset 2 updates without scrolling', { id: 1, messageId: 100, c: 'A' }, 2, true, ['A', 'b'], false],
    ['never takes a row id for a server id', { id: 100, messageId: 900, c: 'x' }, 2, true, ['a', 'b', 'x'], false],
    ['finds the shown copy by server id when row ids differ', { id: 7, messageId: 200, c: 'B' }, 2, true, ['a', 'B'], false],
  ])('%s', (_what, message, reset, atBottom, contents, scroll) => {
    const out = mergeMessage(shown, message, reset, atBottom);
    expect(out.messages.map((m) => m.c)).toEqual(contents);
    expect(out.scroll).toBe(scroll);
  });
});

describe('history footer', () => {
  it.each([
    [{ loading: true, count: 0, ended: false }, '数据加载中...'],
    [{ loading: false, count: 0, ended: true }, '暂无漫游数据'],
    [{ loading: true, count: 20, ended: false }, ' 正在加载~~ '],
    [{ loading: false, count: 25, ended: true }, '到底了~~'],
  ])('%o reads "%s"', (state, text) => {
    expect(historyFooter(state)).toBe(text);
  });
});
