import { describe, expect, it } from 'vitest';
import { detectLinks, linkifyHtml } from './links';

describe('detectLinks', () => {
  it.each([
    ['a www address before a full stop', '看 www.example.com.', [['看 '], ['www.example.com', 'http://www.example.com'], ['.']]],
    ['https with path and query', 'https://a.cn/p?q=1&r=2', [['https://a.cn/p?q=1&r=2', 'https://a.cn/p?q=1&r=2']]],
    ['trailing ?!:,.; stay text', 'http://x.io/a?!', [['http://x.io/a', 'http://x.io/a'], ['?!']]],
    ['Chinese text right after the address', 'http://x.io好的', [['http://x.io', 'http://x.io'], ['好的']]],
    ['two addresses', 'http://a.b and www.c.d', [['http://a.b', 'http://a.b'], [' and '], ['www.c.d', 'http://www.c.d']]],
    ['no address', 'ftp://x.y and javascript:alert(1)', [['ftp://x.y and javascript:alert(1)']]],
    ['a scheme with nothing after it', 'http://', [['http://']]],
  ])('%s', (_what, text, expected) => {
    expect(detectLinks(text).map((p) => (p.href ? [p.text, p.href] : [p.text]))).toEqual(expected);
  });
});

describe('linkifyHtml', () => {
  it('links addresses in text, followed by a space', () => {
    expect(linkifyHtml('<p>去 www.a.com 看</p>')).toBe(
      '<p>去 <a class="link" href="http://www.a.com" target="_blank">www.a.com</a>  看</p>',
    );
  });

  it.each([
    ['attributes', '<img src="http://x.io/a.png">'],
    ['existing links', '<a href="http://x.io">http://x.io</a>'],
    ['code', '<pre><code>curl http://x.io</code></pre>'],
    ['inline code', '<p><code>www.x.io</code></p>'],
  ])('leaves %s alone', (_what, html) => {
    expect(linkifyHtml(html)).toBe(html);
  });
});
