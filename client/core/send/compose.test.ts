import { describe, expect, it } from 'vitest';
import { addMention, buildTitle, composeContent, isBlankText, isGroupMuted, keepPresentMentions, robotContent } from './compose';

describe('editor text', () => {
  it.each([
    ['', true],
    ['&nbsp;&nbsp;', true],
    ['<br>', true],
    ['<div><br></div>', true],
    ['<span> </span>', true],
    ['<img src="x" data-custom="{微笑}">', false],
    ['a', false],
    ['<br>x', false],
  ])('%j is blank: %s', (html, blank) => {
    expect(isBlankText(html)).toBe(blank);
  });

  it.each([
    ['emoji pictures become tokens', 'hi<img class="x" data-custom="{微笑}" src="/e/1.png">', 'hi{微笑}'],
    ['"name=" is removed', 'my name=Bob', 'my Bob'],
    ['typed lines in divs', 'a<div>b</div>', 'a \n b'],
    ['spans go, no-break spaces become tabs', '<span>@林晓</span>&nbsp;&nbsp;hi', '@林晓\t\thi'],
  ])('%s', (_n, html, content) => {
    expect(composeContent(html)).toBe(content);
  });
});

describe('mentions', () => {
  const lin = { kind: 'member' as const, id: 2, name: '林晓' };
  const chen = { kind: 'member' as const, id: 3, name: '陈默' };
  const robot = { kind: 'robot' as const, id: 1, name: '小助手' };

  it('drops mentions whose name left the text and keeps one robot at most', () => {
    const list = addMention(addMention(addMention([lin, chen], robot), { ...robot, id: 2, name: '小秘书' }), lin);
    expect(list.map((m) => m.name)).toEqual(['陈默', '小秘书', '林晓']);
    expect(keepPresentMentions(list, '@林晓\u00a0\u00a0hello').map((m) => m.id)).toEqual([2]);
  });

  it.each([
    ['chat without quote', '0', [], null, {}],
    ['chat with quote', '0', [], 88, { qt: 88 }],
    ['group with members, all and a robot', '3', [lin, robot, { kind: 'all' as const, id: 0, name: '所有人' }], 9, { name: '我', robotAt: [1], at: [2], atAll: 1, qt: 9 }],
    ['group plain', '3', [], null, { name: '我' }],
  ])('title: %s', (_n, action, mentions, quoteId, title) => {
    expect(JSON.parse(buildTitle(action, { userName: '我', mentions, quoteId }))).toEqual(title);
  });

  it('strips only the first robot mention and its two separators', () => {
    expect(robotContent('@小助手\t\t查天气 @小助手', '小助手')).toBe('查天气 @小助手');
    expect(robotContent('no mention', '小助手')).toBe('no mention');
  });
});

describe('muted groups', () => {
  it.each([
    [{ state: 1, uid: 9 }, 1, true],
    [{ state: 1, uid: 1 }, 1, false], // the owner may still write
    [{ state: 0, uid: 9 }, 1, false],
    [null, 1, false],
  ])('%j for user %i: covered %s', (group, user, covered) => {
    expect(isGroupMuted(group, user)).toBe(covered);
  });
});
