// Text composition: what the editor's HTML means as a message. The editor keeps emoji as pictures carrying
// their token, line breaks as <br>, and mentions as "@name" followed by two no-break spaces.
import { emojReplace } from '@/core/view/emoji-codec';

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

/**
 * The stored text of a message from the editor's HTML: a div holding plain text becomes " \n " and its text
 * (browsers wrap typed lines in divs), span tags go, no-break spaces become tabs, and emoji pictures become
 * their tokens (with every "name=" removed, `emojReplace`).
 */
export function composeContent(html: string): string {
  const text = String(html ?? '')
    .replace(/<div>([^<]*)<\/div>/gi, (_m, inner: string) => ` \n ${inner}`)
    .replace(/<\/?span\b[^>]*>/gi, '')
    .replace(/&nbsp;|\u00a0/g, '\t');
  return emojReplace(text);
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
  if (chataction === '3') {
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
