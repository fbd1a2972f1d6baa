// The one gate between message HTML and the page. Everything a message, notice, robot or preview brings is cut
// down to a tight allow-list: emoji pictures from our own table, links to http/https/mailto targets, line
// breaks, the highlighted-name span, code blocks with highlighting, and plain Markdown structure without any
// attribute. Nothing else survives: no script, no event handler, no style, no foreign picture, no other scheme.
import createDOMPurify, { type Config, type DOMPurify } from 'dompurify';
import { tagOf } from './dom-read';
import { emojiSources } from './emoji-table';

export type SanitizeProfile = 'message' | 'inline';

const HIGHLIGHT_CLASSES = ['text-blue', 'padding-lr-sm'];
const SAFE_HREF = /^(?:https?:|mailto:)/i;

const MARKDOWN_TAGS = ['p', 'strong', 'em', 'del', 's', 'blockquote', 'ul', 'ol', 'li', 'hr'];
// Robot and service-account answers come as lines in div tags, with b and i for emphasis.
const ANSWER_TAGS = ['div', 'b', 'i'];
const TAGS: Record<SanitizeProfile, string[]> = {
  message: ['a', 'br', 'img', 'span', 'pre', 'code', ...MARKDOWN_TAGS, ...ANSWER_TAGS],
  inline: ['br', 'img', 'span'],
};

/** Attributes each kept element may carry; every other attribute is dropped. */
const ATTRIBUTES: Record<string, string[]> = {
  a: ['href', 'class', 'target', 'rel'],
  img: ['src', 'height', 'class'],
  span: ['class'],
  code: ['class'],
};

/** Class names each element may keep. */
const CLASS_RULES: Record<string, (name: string) => boolean> = {
  a: (c) => c === 'link',
  img: (c) => c === 'layim-chat-face',
  span: (c) => HIGHLIGHT_CLASSES.includes(c) || /^hljs-[\w-]+$/.test(c) || /^[a-z]+_$/.test(c),
  code: (c) => c === 'hljs' || /^language-[\w-]+$/.test(c),
};

function keepAllowedClasses(el: Element, tag: string) {
  const rule = CLASS_RULES[tag];
  const kept = rule ? [...el.classList].filter(rule) : [];
  if (kept.length) el.setAttribute('class', kept.join(' '));
  else el.removeAttribute('class');
}

function isEmojiPicture(el: Element): boolean {
  const src = el.getAttribute('src') ?? '';
  return el.classList.contains('layim-chat-face') && (src === '' || emojiSources.has(src));
}

function tidyElement(el: Element, tag: string) {
  const allowed = ATTRIBUTES[tag] ?? [];
  for (const attr of [...el.attributes]) {
    if (!allowed.includes(attr.name)) el.removeAttribute(attr.name);
  }
  keepAllowedClasses(el, tag);

  if (tag === 'img') {
    const height = Number(el.getAttribute('height'));
    if (el.hasAttribute('height') && !(height > 0 && height <= 64)) el.removeAttribute('height');
    if (!isEmojiPicture(el)) el.remove();
  } else if (tag === 'a') {
    const href = (el.getAttribute('href') ?? '').trim();
    if (!SAFE_HREF.test(href)) {
      el.replaceWith(...el.childNodes);
      return;
    }
    el.setAttribute('class', 'link');
    el.setAttribute('target', '_blank');
    el.setAttribute('rel', 'noopener noreferrer');
  }
}

// A form's controls shadow the form's own properties by their name or id. Forms are never kept, but their text
// is: the names go before anything reads the form, so it is dropped like any other unknown tag with its content
// kept (a shadowed form would otherwise be dropped whole, text and all). Read only through the prototypes.
const selectAll = Element.prototype.querySelectorAll;
const removeAttribute = Element.prototype.removeAttribute;

function disarmForm(node: Node) {
  if (tagOf(node) !== 'form') return;
  for (const control of selectAll.call(node, '[name], [id]')) {
    removeAttribute.call(control, 'name');
    removeAttribute.call(control, 'id');
  }
}

function makePurifier(): DOMPurify {
  const purifier = createDOMPurify(window);
  purifier.addHook('beforeSanitizeElements', disarmForm);
  purifier.addHook('afterSanitizeAttributes', (node) => {
    const tag = tagOf(node);
    if (tag) tidyElement(node as Element, tag);
  });
  return purifier;
}

const purifiers = new Map<SanitizeProfile, DOMPurify>();

function configFor(profile: SanitizeProfile): Config {
  return {
    ALLOWED_TAGS: TAGS[profile],
    ALLOWED_ATTR: ['href', 'src', 'class', 'height', 'target'],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false,
    RETURN_TRUSTED_TYPE: false,
  };
}

/** Cuts message HTML down to the allow-list. `inline` (previews) keeps only emoji pictures, line breaks and spans. */
export function sanitizeHtml(html: string, profile: SanitizeProfile = 'message'): string {
  let purifier = purifiers.get(profile);
  if (!purifier) {
    purifier = makePurifier();
    purifiers.set(profile, purifier);
  }
  return purifier.sanitize(String(html ?? ''), configFor(profile)) as string;
}

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text shown inside HTML as typed (names, file names, addresses, titles). */
export function escapeHtml(text: unknown): string {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

/** A person's or group's name as the highlighted span of notices; the name itself is shown as text. */
export function highlightedName(name: unknown): string {
  return `<span class="text-blue padding-lr-sm">${escapeHtml(name)}</span>`;
}

/**
 * Message HTML as plain text, for places that show no markup (desktop notifications, clipboard, titles).
 * Parsed in an inert template, so nothing in it loads or runs.
 */
export function toPlainText(html: string): string {
  const template = document.createElement('template');
  template.innerHTML = String(html ?? '').replace(/<br\s*\/?>/gi, ' ');
  return (template.content.textContent ?? '').replace(/\s+/g, ' ').trim();
}
