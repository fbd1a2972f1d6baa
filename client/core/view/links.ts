// Web addresses in message text become links (class "link", new target). An address starts with "http://",
// "https://" or "www.", runs over URL characters and does not end in ? ! : , . ; (so a full stop after it stays
// text). An address without a scheme gets "http://" in its target only.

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

const SKIPPED_PARENTS = new Set(['A', 'CODE', 'PRE', 'SCRIPT', 'STYLE', 'TEXTAREA']);

function insideSkipped(node: Node, root: Node): boolean {
  for (let p = node.parentNode; p && p !== root; p = p.parentNode) {
    if (SKIPPED_PARENTS.has(p.nodeName.toUpperCase())) return true;
  }
  return false;
}

/**
 * Turns web addresses in the text of an HTML fragment into links, leaving tags, attributes, existing links and
 * code untouched; a space follows each new link. The fragment is parsed in an inert template, so nothing in it
 * loads or runs here; the result still has to go through the sanitizer before it reaches the page.
 */
export function linkifyHtml(html: string): string {
  const template = document.createElement('template');
  template.innerHTML = html;
  const root = template.content;
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const textNodes: Text[] = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) textNodes.push(n as Text);

  for (const node of textNodes) {
    if (insideSkipped(node, root)) continue;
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
