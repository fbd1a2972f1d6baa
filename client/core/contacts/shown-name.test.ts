import { describe, expect, it } from 'vitest';
import { lastMessage } from '../conversations/preview';
import { authorLine } from '../view/message-view';
import { shownName } from './shown-name';

const remarks = { 2: '老陈', 7: '   ' };
const nicknames = { 2: '陈工', 3: '小王 🏸', 7: '阿七' };

describe('shown name', () => {
  it.each([
    ['the remark comes first', 2, '陈默', '老陈'],
    ['then the group nickname', 3, '王芳', '小王 🏸'],
    ['then their own name, spaces and all', 4, 'Lin Xiao 林晓', 'Lin Xiao 林晓'],
    ['a remark of spaces is none', 7, '赵七', '阿七'],
    ['no name at all', 9, undefined, ''],
  ])('%s', (_n, id, name, shown) => {
    expect(shownName(id, name, remarks, nicknames)).toBe(shown);
  });

  it('ignores nicknames outside the group they belong to', () => {
    expect(shownName(3, '王芳', remarks)).toBe('王芳');
  });
});

// The same group message, whichever way it is shown: the list preview (read and unread) and the bubble's
// author line must all name its author alike.
describe('one name for one message on every path', () => {
  const message = { type: 'group', sender: 50, extra: 2, action: '3', title: JSON.stringify({ name: '陈默' }), name: '陈默', content: 'hi' };
  const row = { ...message, Messagesaction: '3', Messagesname: '陈默' };
  const ctx = (aliasMap: Record<string, string>) => ({ userId: 1, userName: '林晓', aliasMap, groupNicknames: { 50: { 2: '陈工' } } });

  it.each([
    ['with a remark', { 2: '老陈' }, '老陈'],
    ['with only a group nickname', {}, '陈工'],
  ])('%s', (_n, aliasMap, shown) => {
    expect(lastMessage({ ...row, badge: 0 }, ctx(aliasMap))).toBe(`${shown}：hi`);
    expect(lastMessage({ ...row, badge: 2 }, ctx(aliasMap))).toBe(`[2条]${shown}：hi`);
    expect(authorLine(message, aliasMap, { 2: '陈工' })).toBe(shown);
  });
});
