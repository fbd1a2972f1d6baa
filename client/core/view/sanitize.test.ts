// Hostile content through every function whose output reaches the page as HTML.
import { beforeAll, describe, expect, it } from 'vitest';
import { lastMessage } from '../conversations/preview';
import { FilterMessage } from './bubble-content';
import { renderHistoryText, renderMessageText, renderNoticeHtml } from './render';
import { emojiSource } from './emoji-table';
import { highlightedName, sanitizeHtml, toPlainText } from './sanitize';
import { loadHighlighter } from './markdown';

beforeAll(() => loadHighlighter());

const HOSTILE = [
  '<script>alert(1)</script>',
  '<img src=x onerror=alert(1)>',
  '<img src="javascript:alert(1)">',
  '<a href="javascript:alert(1)">x</a>',
  '<a href=" JaVaScRiPt:alert(1)">x</a>',
  '<a href="jav&#x09;ascript:alert(1)">x</a>',
  '<a href="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">x</a>',
  '<a href="vbscript:msgbox(1)">x</a>',
  '[x](javascript:alert(1))',
  '[x](data:text/html,<script>alert(1)</script>)',
  '[[a](http://ok.io)](javascript:alert(1))',
  '![p](javascript:alert(1))',
  '![p](data:image/png;base64,iVBORw0KGgo=)',
  '<javascript:alert(1)>',
  '[x](JAVASCRIPT:alert(1)) [y]( javascript:alert(1))',
  '[x][1]\n\n[1]: javascript:alert(1)',
  '<a href="https://ok.io"><img src=x onerror=alert(1)>[z](javascript:alert(1))</a>',
  '![p](http://evil.io/track.png)',
  '<svg onload=alert(1)><script>alert(1)</script></svg>',
  '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>',
  '<math><mtext><table><mglyph><style><img src=x onerror=alert(1)></style></mglyph></table></mtext></math>',
  '<math href="javascript:alert(1)">x</math>',
  '<style>body{display:none}</style>',
  '<div style="position:fixed;inset:0;background:url(javascript:alert(1))">x</div>',
  '<span class="text-blue" style="color:red" onclick="alert(1)">x</span>',
  '<iframe src="http://evil.io"></iframe>',
  '<object data="http://evil.io/x.swf"></object><embed src="x">',
  '<form action="http://evil.io"><input name=x><button>go</button></form>',
  '<details open ontoggle=alert(1)>',
  '<body onload=alert(1)>',
  '<base href="http://evil.io/">',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">',
  '<link rel="stylesheet" href="http://evil.io/x.css">',
  '<video><source onerror=alert(1)></video>',
  '<noscript><p title="</noscript><img src=x onerror=alert(1)>">',
  '<img class="layim-chat-face" src="http://evil.io/track.png">',
  '<a href="http://ok.io" onmouseover="alert(1)" target="_top">ok</a>',
  '<template><img src=x onerror=alert(1)></template>',
  '{微笑}<img src=x onerror=alert(1)>{OK}',
  '```html\n<script>alert(1)</script>\n```',
  'www.x.io"onmouseover="alert(1)',
  '<!--<img src=x onerror=alert(1)>-->',
];

const ALLOWED_TAGS = new Set(['A', 'BR', 'IMG', 'SPAN', 'PRE', 'CODE', 'P', 'STRONG', 'EM', 'DEL', 'S', 'BLOCKQUOTE', 'UL', 'OL', 'LI', 'HR', 'DIV', 'B', 'I']);
const EMOJI = new Set([emojiSource('{微笑}'), emojiSource('{OK}')]);

/** Everything that could run, load or restyle something is gone. */
function expectHarmless(html: string) {
  const box = document.createElement('div');
  box.innerHTML = html;
  for (const el of box.querySelectorAll('*')) {
    expect(ALLOWED_TAGS.has(el.tagName), `tag ${el.tagName} in ${html}`).toBe(true);
    for (const attr of el.attributes) {
      expect(['href', 'src', 'class', 'height', 'target', 'rel'], `${attr.name} in ${html}`).toContain(attr.name);
    }
    if (el.tagName === 'A') expect(el.getAttribute('href')).toMatch(/^(https?:|mailto:)/);
    if (el.tagName === 'IMG') expect(['', ...EMOJI]).toContain(el.getAttribute('src'));
    if (el.hasAttribute('target')) expect(el.getAttribute('target')).toBe('_blank');
  }
  // Text that merely reads like code ("[x](javascript:...)") is harmless; markup must not carry it.
  expect(html).not.toMatch(/<[^>]*(javascript:|vbscript:|\son\w+=)/i);
}

const renderers: Array<[string, (payload: string) => string]> = [
  ['renderMessageText', (p) => renderMessageText(p)],
  ['renderNoticeHtml', renderNoticeHtml],
  ['renderHistoryText', renderHistoryText],
  ['sanitizeHtml inline', (p) => sanitizeHtml(p, 'inline')],
  ['FilterMessage text', (p) => FilterMessage({ format: 0, action: '0', content: p }, 1)],
  ['preview of a text', (p) => lastMessage({ action: '0', format: 0, content: p, name: p, badge: 2 }, { userId: 1, userName: 'me' })],
  ['preview of a robot text', (p) => lastMessage({ action: '4', type: 'group', content: p, title: JSON.stringify({ name: p }) }, { userId: 1, userName: 'me' })],
  ['preview of a notice', (p) => lastMessage({ action: '2', content: p }, { userId: 1, userName: 'me' })],
  ['preview of a file', (p) => lastMessage({ action: '0', format: 4, content: JSON.stringify({ name: p }), name: p }, { userId: 1, userName: 'me', aliasMap: {} })],
  ['preview of a location', (p) => lastMessage({ action: '0', format: 5, content: JSON.stringify({ address: p }) }, { userId: 1, userName: 'me' })],
  ['preview of a link', (p) => lastMessage({ action: '0', format: 6, content: JSON.stringify({ title: p }) }, { userId: 1, userName: 'me' })],
  ['preview of a call', (p) => lastMessage({ action: '901', format: 0, content: JSON.stringify({ type: 'voice', text: p }) }, { userId: 1, userName: 'me' })],
  ['highlighted name', highlightedName],
];

describe.each(renderers)('%s', (_name, render) => {
  it.each(HOSTILE)('neutralises %s', (payload) => {
    expectHarmless(render(payload));
  });
});

describe('what the allow-list keeps', () => {
  it.each([
    ['emoji pictures', '{微笑}', `<img src="${emojiSource('{微笑}')}" height="24" class="layim-chat-face">`],
    ['http links', '[站点](https://ok.io/a)', '<a href="https://ok.io/a" class="link" target="_blank" rel="noopener noreferrer">站点</a>'],
    ['mailto links', '<a href="mailto:a@b.cn">mail</a>', '<a href="mailto:a@b.cn" class="link" target="_blank" rel="noopener noreferrer">mail</a>'],
    ['line breaks', 'a<br/>b', 'a<br>b'],
    ['a robot answer’s lines and bold', '<div>🤖 收到指令：<b>开会</b></div><div>我是<i>群助手</i></div>', '<div>🤖 收到指令：<b>开会</b></div><div>我是<i>群助手</i></div>'],
    ['the highlighted-name span', highlightedName('张三'), '<span class="text-blue padding-lr-sm">张三</span>'],
    ['highlighted code blocks', '```js\nlet a\n```', '<pre><code class="hljs language-js"><span class="hljs-keyword">let</span> a\n</code></pre>'],
  ])('%s', (_what, input, fragment) => {
    expect(renderMessageText(input, '')).toContain(fragment);
  });

  it('leaves braces in code alone while emoji around it are drawn', () => {
    const html = renderMessageText('{微笑} `{a}`\n```js\nif (x) {y}\n```', '');
    expect(html).toContain('<code>{a}</code>');
    expect(html).toContain('{y}');
    expect(html.match(/layim-chat-face/g)).toHaveLength(1);
  });

  it('removes the page origin so own addresses stay relative', () => {
    expect(renderMessageText('see http://app.local/x', 'http://app.local')).toBe('<p>see /x</p>\n');
  });

  it('shows names with markup as text', () => {
    expect(highlightedName('<b>x</b>')).toBe('<span class="text-blue padding-lr-sm">&lt;b&gt;x&lt;/b&gt;</span>');
  });

  it('gives notifications plain text', () => {
    expect(toPlainText('a<br>b <img src=x onerror=alert(1)><b>c</b> &lt;d&gt;')).toBe('a b c <d>');
  });
});
