import { describe, expect, it } from 'vitest';
import { findTargets, nameKeys, target } from './find';

const conversations = [
  target('group', { id: 1, name: '产品部 Team' }, '会话'),
  target('chat', { id: 10002, name: '陈默', alias: '默哥' }, '会话', { id: 10002, telephone: '+8613800000002' }),
];
const friends = [
  target('chat', { id: 10002, name: '陈默', telephone: '13800000002' }, '好友'),
  target('chat', { id: 10003, name: '林晓 & Co 😀', telephone: '13800000003' }, '好友'),
  target('chat', { id: 10004, name: 'Anna+Lee' }, '好友'),
];
const officials = [target('official', { id: 7, name: '小澜' }, '服务号')];
const all = [...conversations, ...friends, ...officials];
const found = (q: string) => findTargets(all, q).map((t) => `${t.kind}:${t.id}`);

describe('the quick switcher finds', () => {
  it.each([
    ['pinyin initials', 'cm', ['chat:10002']],
    ['initials across a mixed name', 'cpbt', ['group:1']],
    ['full pinyin, spaces ignored', 'xiao lan', ['official:7']],
    ['the remark name', '默哥', ['chat:10002']],
    ['the name beside a remark', '陈', ['chat:10002']],
    ['a phone number without +86', '138000000', ['chat:10002', 'chat:10003']],
    ['names with signs and emoji', '& co 😀', ['chat:10003']],
    ['a plus sign', 'anna+', ['chat:10004']],
    ['upper case', 'ANNA', ['chat:10004']],
    ['nothing for an unknown name', '不存在', []],
  ])('by %s', (_, q, expected) => {
    expect(found(q)).toEqual(expected);
  });

  it('lists a party once, as its conversation, and puts prefix matches first', () => {
    expect(findTargets(all, '').map((t) => t.label)).toEqual(['会话', '会话', '好友', '好友', '服务号']);
    expect(findTargets(all, '13800000002')[0].label).toBe('会话');
    // "lx" begins 林晓's initials but only appears inside 小澜's full pinyin ("xiaolan" holds no "lx").
    expect(found('l')).toEqual(['chat:10003', 'chat:10004', 'official:7']);
  });

  it('keeps long lists short', () => {
    const many = Array.from({ length: 500 }, (_, i) => target('chat', { id: i + 1, name: `同事${i}` }, '好友'));
    expect(findTargets(many, 'ts').length).toBe(50);
    expect(nameKeys('')).toEqual([]);
  });
});
