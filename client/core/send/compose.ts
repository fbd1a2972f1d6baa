// Text composition: what the editor's HTML means as a message. The editor keeps emoji as pictures carrying
// their token, line breaks as <br>, and mentions as "@name" followed by two no-break spaces.
import { emojReplace } from '@/core/view/emoji-codec';
import { Action } from '../protocol/codes';

/**
 * Whether the editor holds nothing worth sending. Line-break tags count as line breaks; every other tag is
 * dropped except those whose name begins with i, m or g (pictures keep a message non-empty); no-break spaces
 * are dropped, then the first line break, then white space at both ends.
 */
export function isBlankText(html: string): boolean {
  const text = String(html ?? '')
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/?(?![imgIMG])[a-zA-Z][^>]*>/g, '')
    .replace(/&nbsp;/g, '')
    .replace('\n', '');
  return text.trim() === '';
}

const INLINE_CODE = /(`+)[^`]*?\1/g;
const escapeText = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '\t');

/** Runs `prose` over the lines outside fenced code and `code` over the others (fence lines included). */
function byFence(lines: readonly string[], prose: (line: string) => string, code: (line: string) => string): string[] {
  let fenced = false;
  return lines.map((line) => {
    const fence = /^\s{0,3}(```|~~~)/.test(line);
    const inCode = fenced || fence;
    if (fence) fenced = !fenced;
    return inCode ? code(line) : prose(line);
  });
}

/** Applies `change` to a line outside its inline code spans. */
function outsideInlineCode(line: string, change: (text: string) => string): string {
  let out = '';
  let from = 0;
  for (const m of line.matchAll(INLINE_CODE)) {
    out += change(line.slice(from, m.index)) + m[0];
    from = m.index + m[0].length;
  }
  return out + change(line.slice(from));
}

/**
 * The stored text of a message from the editor's HTML, as the editor shows it: every line the editor shows is
 * one line of the text (line breaks and the blocks browsers wrap typed lines in), so typed Markdown (lists,
 * fenced code) arrives as typed. Emoji pictures become their tokens; every "name=" is removed (`emojReplace`).
 * Outside code, typed "<" and "&" stay text (escaped, the renderer takes HTML) and no-break spaces (mention
 * separators, runs of spaces) become tabs; inside code everything is kept as typed.
 */
export function composeContent(html: string): string {
  const lines = byFence(editorLines(String(html ?? '')), (line) => outsideInlineCode(line, escapeText), (line) => line.replace(/\u00a0/g, ' '));
  return emojReplace(lines.join('\n'));
}

/** A sent text back as the plain text typed ("重新编辑"): what `composeContent` escaped is unescaped. */
export function typedText(content: string): string {
  const unescape = (s: string) => s.replace(/\t/g, '\u00a0').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
  return byFence(String(content ?? '').split('\n'), (line) => outsideInlineCode(line, unescape), (line) => line).join('\n');
}

const BLOCKS = new Set(['DIV', 'P', 'LI', 'UL', 'OL', 'PRE', 'BLOCKQUOTE', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

/**
 * The lines the editor shows. A block starts and ends a line and a line break ends one, so the break that
 * browsers leave at the end of a block to hold it open adds nothing; empty lines at the end are dropped.
 * Emoji pictures become their tokens.
 */
function editorLines(html: string): string[] {
  const template = document.createElement('template');
  template.innerHTML = html;
  let out = '';
  const endLine = () => {
    if (out && !out.endsWith('\n')) out += '\n';
  };
  const walk = (node: Node) => {
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) out += child.nodeValue ?? '';
      else if (child.nodeType !== Node.ELEMENT_NODE) continue;
      else if (child.nodeName === 'BR') out += '\n';
      else if (child.nodeName === 'IMG') out += (child as Element).getAttribute('data-custom') ?? '';
      else if (BLOCKS.has(child.nodeName)) {
        endLine();
        walk(child);
        endLine();
      } else walk(child);
    }
  };
  walk(template.content);
  return out.replace(/\n+$/, '').split('\n');
}

/** The text the mention picker inserts after the at sign: the name and two no-break spaces. */
export const MENTION_SEPARATOR = '\u00a0\u00a0';
export const MENTION_ALL = '所有人';

export interface Mention {
  kind: 'member' | 'all' | 'robot';
  /** User id for members, robot id for robots, 0 for all. */
  id: number;
  name: string;
}

/** Adds a mention (a second robot replaces the first: at most one robot is mentioned). */
export function addMention(list: readonly Mention[], next: Mention): Mention[] {
  const kept = list.filter((m) => !(m.kind === next.kind && m.id === next.id) && !(next.kind === 'robot' && m.kind === 'robot'));
  return [...kept, next];
}

/** Mentions whose "@name" no longer occurs in the editor's text are dropped. */
export function keepPresentMentions(list: readonly Mention[], editorText: string): Mention[] {
  const text = String(editorText ?? '');
  return list.filter((m) => text.includes(`@${m.name}`));
}

/** The title JSON of an outgoing message. */
export function buildTitle(
  chataction: string,
  opts: { userName: string; mentions?: readonly Mention[]; quoteId?: number | null },
): string {
  const title: Record<string, unknown> = {};
  if (chataction === Action.GroupMessage) {
    title.name = opts.userName;
    const mentions = opts.mentions ?? [];
    const robot = mentions.find((m) => m.kind === 'robot');
    if (robot) title.robotAt = [robot.id];
    const at = mentions.filter((m) => m.kind === 'member').map((m) => m.id);
    if (at.length) title.at = at;
    // Receivers raise their mention mark on "atAll" in the title.
    if (mentions.some((m) => m.kind === 'all')) title.atAll = 1;
  }
  if (opts.quoteId) title.qt = opts.quoteId;
  return JSON.stringify(title);
}

/**
 * What a mentioned robot receives: the sent content without its first "@" + robot name and the two
 * separator characters after it.
 */
export function robotContent(content: string, robotName: string): string {
  const text = String(content ?? '');
  const at = text.indexOf(`@${robotName}`);
  if (at < 0) return text;
  return text.slice(0, at) + text.slice(at + robotName.length + 1 + 2);
}

/** The editor of a disabled group (`state` 1) is covered ("禁言中") for everyone but the group's owner. */
export function isGroupMuted(group: { state?: unknown; uid?: unknown } | null | undefined, userId: number): boolean {
  return !!group && Number(group.state) === 1 && Number(group.uid) !== Number(userId);
}

/**
 * Why nothing can be sent to a party that went away (the conversation or the friend or group record is marked
 * removed), shown in place of the editor: the friendship ended, the user was removed from the group (their
 * membership is gone), or the group was dissolved. Empty otherwise.
 */
export function closedConversationText(
  kind: string,
  records: ReadonlyArray<{ remove?: unknown } | null | undefined>,
  members: ReadonlyArray<{ uid?: unknown }>,
  userId: number,
): string {
  if (!records.some((r) => Number(r?.remove) === 1)) return '';
  if (kind === 'chat') return '你们已不是好友，无法发送消息';
  if (kind !== 'group') return '';
  const stillMember = members.some((m) => Number(m.uid) === Number(userId));
  return stillMember ? '该群已解散，无法发送消息' : '你已被移出该群聊，无法发送消息';
}
