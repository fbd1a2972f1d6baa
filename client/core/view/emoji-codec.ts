// Emoji between the editor (pictures carrying their token), the stored text ({name} tokens) and the shown HTML.
import { emojiSource } from './emoji-table';

const PICTURE_WITH_TOKEN = /<img\b[^>]*?\sdata-custom\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))[^>]*>/gi;

/** Editor HTML to stored text: each emoji picture becomes its token, then every "name=" is dropped. */
export function emojReplace(html: string): string {
  return String(html ?? '')
    .replace(PICTURE_WITH_TOKEN, (_m, dq?: string, sq?: string, bare?: string) => dq ?? sq ?? bare ?? '')
    .split('name=')
    .join('');
}

const escapeAttr = (s: string) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

/** The picture element of one token at a given height (an unknown token gets an empty source). */
export function emojiPicture(token: string, height: number): string {
  return `<img src="${escapeAttr(emojiSource(token))}" height="${Math.round(height)}" class="layim-chat-face">`;
}

/**
 * Stored text to HTML with emoji pictures. Brace runs are taken in order of first appearance; the first run longer
 * than a token can be (4 characters) ends the conversion, leaving it and every later run as typed.
 */
export function emojToHtml(text: string, height = 26): string {
  let out = String(text ?? '');
  const runs = [...new Set(out.match(/\{[^}]+\}/g) ?? [])];
  for (const run of runs) {
    if (run.length > 4) break;
    out = out.split(run).join(emojiPicture(run, height));
  }
  return out;
}
