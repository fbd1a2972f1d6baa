import { describe, expect, it } from 'vitest';
import { addMention, buildTitle, closedConversationText, composeContent, isBlankText, isGroupMuted, keepPresentMentions, robotContent, typedText } from './compose';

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

  // What the editor holds after typing (Chrome's contenteditable) and what the peer must receive.
  it.each([
    ['emoji pictures become tokens', 'hi<img class="x" data-custom="{微笑}" src="/e/1.png">', 'hi{微笑}'],
    ['"name=" is removed', 'my name=Bob', 'my Bob'],
    ['a line break typed at the end of the text', '第一行<br>第二行<br>', '第一行\n第二行'],
    ['lines typed in blocks', '第一行<div>第二行</div><div><br></div><div>第四行</div>', '第一行\n第二行\n\n第四行'],
    ['the break that holds a block open adds no line', '<div>a<br></div><div>b</div>', 'a\nb'],
    ['an empty line between breaks stays', 'a<br><br>b', 'a\n\nb'],
    ['trailing empty lines go', 'a<div><br></div><div><br></div>', 'a'],
    ['a Markdown list', '- 苹果<br>- 香蕉<br>1. 一<br>2. 二', '- 苹果\n- 香蕉\n1. 一\n2. 二'],
    ['a fenced code block keeps its characters', '```js<br>if (a &lt; b &amp;&amp; c)&nbsp; {<br>&nbsp; &nbsp; go();<br>}<br>```', '```js\nif (a < b && c)  {\n    go();\n}\n```'],
    ['typed markup stays text, inline code stays code', '&lt;b&gt;粗&lt;/b&gt; &amp; `a&lt;b`', '&lt;b&gt;粗&lt;/b&gt; &amp; `a<b`'],
    ['spans go, no-break spaces become tabs', '<span>@林晓</span>&nbsp;&nbsp;hi', '@林晓\t\thi'],
  ])('%s', (_n, html, content) => {
    expect(composeContent(html)).toBe(content);
  });

  it('gives a sent text back as typed, for re-editing', () => {
    const typed = '<b>粗</b> & `a<b`\n@林晓\u00a0\u00a0hi\n```\nx &lt; y\n```';
    const editorHtml = typed.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').split('\n').join('<br>');
    expect(typedText(composeContent(editorHtml))).toBe(typed);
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

describe('a conversation nothing can be sent to', () => {
  const me = 1;
  it.each([
    ['an open chat', 'chat', [{ remove: 0 }, { remove: 0 }], [], ''],
    ['a friendship that ended', 'chat', [{ remove: 1 }, { remove: 1 }], [], '你们已不是好友，无法发送消息'],
    ['a friendship that ended before any message', 'chat', [null, { remove: 1 }], [], '你们已不是好友，无法发送消息'],
    ['removed from the group', 'group', [{ remove: '1' }, { remove: 1 }], [{ uid: 2 }], '你已被移出该群聊，无法发送消息'],
    ['a dissolved group', 'group', [{ remove: 1 }, { remove: 1 }], [{ uid: 1 }, { uid: 2 }], '该群已解散，无法发送消息'],
    ['nothing known yet', 'chat', [null, null], [], ''],
  ])('%s', (_n, kind, records, members, text) => {
    expect(closedConversationText(kind, records, members, me)).toBe(text);
  });
});
