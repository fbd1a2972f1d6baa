import { beforeAll, describe, expect, it } from 'vitest';
import { GUESS_LANGUAGE_LIMIT, HIGHLIGHT_LIMIT, loadHighlighter, renderMarkdown } from './markdown';

const line = 'function add(a, b) { return a + b; } // sum\n';
const block = (size: number, lang = '') => `\`\`\`${lang}\n${line.repeat(Math.ceil(size / line.length))}\`\`\``;

describe('code blocks', () => {
  it('are drawn plain until the highlighter is fetched', () => {
    expect(renderMarkdown('```js\nlet a\n```')).toBe('<pre><code class="hljs">let a\n</code></pre>\n');
  });

  describe('with the highlighter', () => {
    beforeAll(() => loadHighlighter());

    it.each([
      ['a short block without a language is guessed', block(1000), true],
      ['a long block without a language is drawn plain', block(57 * 1024), false],
      ['a block just over the guessing limit is drawn plain', block(GUESS_LANGUAGE_LIMIT + 1), false],
      ['a long block with its language is highlighted', block(GUESS_LANGUAGE_LIMIT * 2, 'js'), true],
      ['a very long block is drawn plain even with its language', block(HIGHLIGHT_LIMIT + 1, 'js'), false],
    ])('%s', (_what, markdown, highlighted) => {
      const html = renderMarkdown(markdown);
      expect(html.includes('<span class="hljs-'), html.slice(0, 200)).toBe(highlighted);
      expect(html).toMatch(/^<pre><code class="hljs[^"]*">/);
      const box = document.createElement('div');
      box.innerHTML = html;
      expect(box.textContent).toContain(line);
    });
  });
});
