// Markdown with code highlighting for text messages and robot texts. Messages may embed HTML (emoji pictures,
// links, line breaks), so the renderer passes inline HTML through; its output is never shown before sanitizing.
import MarkdownIt from 'markdown-it';
import hljs from 'highlight.js/lib/common';

const escape = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function highlight(code: string, lang: string): string {
  const language = lang && hljs.getLanguage(lang) ? lang : '';
  const body = language
    ? hljs.highlight(code, { language, ignoreIllegals: true }).value
    : hljs.highlightAuto(code).value;
  const cls = language ? `hljs language-${language}` : 'hljs';
  return `<pre><code class="${cls}">${body}</code></pre>`;
}

const md = new MarkdownIt({
  html: true,
  breaks: true,
  linkify: false,
  typographer: false,
  highlight: (code, lang) => {
    try {
      return highlight(code, lang.trim().toLowerCase());
    } catch {
      return `<pre><code class="hljs">${escape(code)}</code></pre>`;
    }
  },
});

// Indented code blocks would turn ordinary chat lines that start with spaces or tabs (the editor writes
// no-break spaces as tabs) into code; only fenced blocks make code here.
md.disable(['code']);

/** Renders Markdown (with inline HTML) to HTML. The result is unsafe until sanitized. */
export function renderMarkdown(text: string): string {
  return md.render(String(text ?? ''));
}
