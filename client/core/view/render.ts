// What the chat view shows for message text, notices and history entries: always sanitized HTML.
import { emojToHtml } from './emoji-codec';
import { linkifyHtml } from './links';
import { renderMarkdown } from './markdown';
import { sanitizeHtml } from './sanitize';

/** Emoji height in bubbles and history entries. */
const BUBBLE_EMOJI_HEIGHT = 24;

// Code keeps its braces: "if (a) {b}" in a code block is code, not an emoji token. Code spans are set aside
// (as private-use placeholders, which hold no braces) while emoji are put in, then restored.
const CODE = /```[\s\S]*?(?:```|$)|`[^`\n]+`/g;

function emojiOutsideCode(text: string, height: number): string {
  const code: string[] = [];
  const masked = text.replace(CODE, (m) => `\uE000${code.push(m) - 1}\uE001`);
  return emojToHtml(masked, height).replace(/\uE000(\d+)\uE001/g, (_m, i: string) => code[Number(i)] ?? '');
}

function pageOrigin(): string {
  const origin = typeof location === 'undefined' ? '' : location.origin;
  return origin && origin !== 'null' ? origin : '';
}

/**
 * A text bubble (format 0, also robot texts): emoji pictures put in (outside code), this page's own origin removed (so our own
 * addresses stay relative and are not taken for web addresses), Markdown with code highlighting, web addresses
 * turned into links, then sanitized. Links are found in the sanitized markup only: the message's own markup could
 * make any walk over it loop or fail (a form whose controls are named after DOM properties).
 */
export function renderMessageText(content: string, origin: string = pageOrigin()): string {
  let html = emojiOutsideCode(String(content ?? ''), BUBBLE_EMOJI_HEIGHT);
  if (origin) html = html.split(origin).join('');
  return sanitizeHtml(linkifyHtml(sanitizeHtml(renderMarkdown(html))));
}

/** Notices, system cards and recall notices: the content as HTML, sanitized. */
export function renderNoticeHtml(content: string): string {
  return sanitizeHtml(String(content ?? ''));
}

/** A text entry of the server-side history: line breaks and div tags dropped, emoji of 24 pixels. */
export function renderHistoryText(content: string): string {
  const flat = String(content ?? '')
    .replace(/<br\s*\/?>/gi, '')
    .replace(/<\/?div\b[^>]*>/gi, '');
  return sanitizeHtml(emojToHtml(flat, BUBBLE_EMOJI_HEIGHT));
}
