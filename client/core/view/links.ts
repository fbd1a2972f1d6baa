// Web addresses in message text become links (class "link", new target). An address starts with "http://",
// "https://" or "www.", runs over URL characters and does not end in ? ! : , . ; (so a full stop after it stays
// text). An address without a scheme gets "http://" in its target only.
import { tagOf } from './dom-read';

const URL_IN_TEXT = /(?<![A-Za-z0-9@._-])(?:https?:\/\/|www\.)[A-Za-z0-9\-+&@#/%?=~_|!:,.;]*[A-Za-z0-9\-+&@#/%=~_|]/gi;

export interface TextPiece {
  text: string;
  /** Set when the piece is a web address: the target to open. */
  href?: string;
}

export function linkTarget(address: string): string {
  return /^https?:\/\//i.test(address) ? address : `http://${address}`;
}

/** Splits plain text into text pieces and web-address pieces, in order. */
export function detectLinks(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let last = 0;
  for (const match of text.matchAll(URL_IN_TEXT)) {
    const at = match.index ?? 0;
    if (at > last) pieces.push({ text: text.slice(last, at) });
    pieces.push({ text: match[0], href: linkTarget(match[0]) });
    last = at + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last) });
  return pieces;
}

const SKIPPED = new Set(['a', 'code', 'pre', 'script', 'style', 'textarea']);

/** The text nodes outside links and code, found by the walker itself (it reads no property of the markup). */
function linkableTextNodes(root: Node): Text[] {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
    acceptNode: (node) => (SKIPPED.has(tagOf(node)) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  const found: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n instanceof Text) found.push(n);
  }
  return found;
}

/**
 * Turns web addresses in the text of an HTML fragment into links, leaving tags, attributes, existing links and
 * code untouched; a space follows each new link. Give it sanitized HTML only: the fragment is parsed in an inert
 * template, so nothing in it loads or runs here, and the result still has to go through the sanitizer again.
 */
export function linkifyHtml(html: string): string {
  const template = document.createElement('template');
  template.innerHTML = html;
  const textNodes = linkableTextNodes(template.content);

  for (const node of textNodes) {
    const pieces = detectLinks(node.data);
    if (!pieces.some((p) => p.href)) continue;
    const replacement = document.createDocumentFragment();
    for (const piece of pieces) {
      if (!piece.href) {
        replacement.append(piece.text);
        continue;
      }
      const a = document.createElement('a');
      a.className = 'link';
      a.setAttribute('href', piece.href);
      a.target = '_blank';
      a.textContent = piece.text;
      replacement.append(a, ' ');
    }
    node.replaceWith(replacement);
  }
  return template.innerHTML;
}
