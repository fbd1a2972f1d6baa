// Markdown with code highlighting for text messages and robot texts. Messages may embed HTML (emoji pictures,
// links, line breaks), so the renderer passes inline HTML through; its output is never shown before sanitizing.
import MarkdownIt from 'markdown-it';
import type { HLJSApi } from 'highlight.js';

// The grammars are the largest part of a chat page's code: fetched when a code block is first drawn. Until they
// are here a block is drawn plain; `loadHighlighter` tells the view when to draw it again.
let hljs: HLJSApi | null = null;
let loading: Promise<void> | null = null;

export function highlighterLoaded(): boolean {
  return hljs !== null;
}

export function loadHighlighter(): Promise<void> {
  return (loading ??= import('highlight.js/lib/common').then((m) => {
    hljs = m.default;
  }));
}

/** Whether the text has a fenced code block, the only thing drawn with the highlighter. */
export const hasCodeBlock = (text: string) => String(text ?? '').includes('```');

const escape = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// Guessing the language tries every grammar over the whole block: seconds of page time for a few tens of KB, on
// every opening of the chat. Only short blocks are guessed; long ones are drawn plain, and very long ones are
// drawn plain even when their language is named.
export const GUESS_LANGUAGE_LIMIT = 4 * 1024;
export const HIGHLIGHT_LIMIT = 32 * 1024;

function highlight(code: string, lang: string): string {
  if (!hljs) return `<pre><code class="hljs">${escape(code)}</code></pre>`;
  const language = lang && hljs.getLanguage(lang) ? lang : '';
  const cls = language ? `hljs language-${language}` : 'hljs';
  let body: string;
  if (code.length > (language ? HIGHLIGHT_LIMIT : GUESS_LANGUAGE_LIMIT)) body = escape(code);
  else if (language) body = hljs.highlight(code, { language, ignoreIllegals: true }).value;
  else body = hljs.highlightAuto(code).value;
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
