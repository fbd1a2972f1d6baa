import { describe, expect, it } from 'vitest';
import { memberLabel, visibleMembers } from './member-grid';

const people = (n: number) => Array.from({ length: n }, (_, i) => ({ uid: i + 1, name: `成员${i + 1}` }));

describe('members grid', () => {
  it.each([
    [19, false, 19, false],
    [25, false, 19, true],
    [25, true, 25, true],
  ])('%i members, expanded %s: %i shown, toggle %s', (count, expanded, shown, more) => {
    const result = visibleMembers(people(count), expanded);
    expect([result.list.length, result.more]).toEqual([shown, more]);
  });

  it('a member shows the remark name, else their group name, else their name', () => {
    expect(memberLabel({ uid: 2, name: '陈默', alias: '默哥' }, { 2: '老陈' })).toBe('老陈');
    expect(memberLabel({ uid: 2, name: '陈默', alias: '默哥' }, {})).toBe('默哥');
    expect(memberLabel({ uid: 2, name: '陈默', alias: '' }, { 2: '老陈' })).toBe('老陈');
    expect(memberLabel({ uid: 2, name: '陈默' })).toBe('陈默');
  });
});
