// The line under a conversation's title (`lastMessage`): what the latest message was, by whom, and how many
// are unread. The result is HTML (emoji pictures, the highlighted-name span, no-break spaces) and always
// sanitized; names, file names, addresses and titles from messages are shown as text, never as markup.
import { shownName, type GroupNicknames, type NameMap } from '../contacts/shown-name';
import { emojToHtml } from '../view/emoji-codec';
import { escapeHtml, sanitizeHtml } from '../view/sanitize';
import { parseJsonObject, textField } from '../view/types';
import { Action, ActionRange, Format } from '../protocol/codes';

/** Emoji height in the list's previews. */
const PREVIEW_EMOJI_HEIGHT = 16;

/** A conversation row joined with its latest message (message columns that clash are prefixed "Messages"). */
export interface ReplyWithMessage {
  type?: string;
  sender?: number;
  name?: string;
  badge?: number;
  symbols?: string;
  Messagesname?: string;
  Messagesaction?: string;
  Messagessender?: number;
  action?: string;
  content?: string;
  format?: number;
  title?: string;
  extra?: number;
  callTime?: string;
}

export interface PreviewContext {
  userId: number;
  userName: string;
  /** User id to the user's remark name for that person. */
  aliasMap?: NameMap;
  /** Group id to the members' nicknames in that group. */
  groupNicknames?: GroupNicknames;
}

const SEP = '：';
const NBSP2 = '&nbsp;&nbsp;';

function author(row: ReplyWithMessage, ctx: PreviewContext): string {
  const isGroup = row.type === 'group';
  const messageName = row.Messagesname ?? row.name ?? '';
  const name = (isGroup && textField(parseJsonObject(row.title), 'name')) || messageName;
  const authorId = isGroup ? row.extra : (row.Messagessender ?? row.sender);
  const mine = (name !== '' && name === ctx.userName) || (authorId !== undefined && Number(authorId) === Number(ctx.userId));
  if (mine) return '您';
  const nicknames = isGroup ? ctx.groupNicknames?.[String(row.sender)] : undefined;
  return shownName(authorId, name, ctx.aliasMap, nicknames);
}

const removeLineBreaks = (s: string) => s.replace(/<br\s*\/?>/gi, '').replace(/[\r\n]/g, '');
const divsToSpans = (s: string) => s.replace(/<(\/?)div\b/gi, '<$1span');

function firstDivToSpan(s: string): string {
  return s.replace(/<div\b/i, '<span').replace(/<\/div\b/i, '</span');
}

function build(row: ReplyWithMessage, ctx: PreviewContext): string {
  const content = row.content ?? '';
  const action = String(row.Messagesaction ?? row.action ?? '');
  if (!content || action === Action.AddedToGroup) return '说点什么吧';
  if (action === Action.PeerRead || action === Action.SystemMessage || action === Action.MemberLeft) {
    return firstDivToSpan(content.replace('<br/>', '').replace('<br>', ''));
  }

  const n = Number(row.badge) || 0;
  const count = n > 0 ? `[${n}条]` : '';
  const who = escapeHtml(author(row, ctx));
  const json = parseJsonObject(content);
  const field = (key: string) => escapeHtml(textField(json, key));

  if (action === Action.RobotMessage) return count + who + SEP + NBSP2 + divsToSpans(removeLineBreaks(content));
  if (action === Action.ChatRecalled || action === Action.GroupRecalled) return `${count}${who}${SEP}${NBSP2}撤回了一条消息`;

  switch (Number(row.format)) {
    case Format.File:
      return n > 0 ? `${count}${who}${SEP}[文件]` : `${who}${SEP}[文件]${NBSP2}${field('name')}`;
    case Format.Picture:
      return `${count}${who}${SEP}[图片]`;
    case Format.Voice:
      return `${count}${who}${SEP}[语音]`;
    case Format.Video:
      return `${count}${who}${SEP}[视频]`;
    case Format.Sticker:
      return `${count}${who}${SEP}[${field('name')}]`;
    case Format.Location:
      return n > 0 ? `${count}${who}[位置]` : `${who}${SEP}[位置]${NBSP2}${field('address')}`;
    case Format.Link:
      return count + field('title');
    case Format.Article: {
      const banner = json.banner && typeof json.banner === 'object' ? (json.banner as Record<string, unknown>) : {};
      return count + escapeHtml(textField(banner, 'title'));
    }
    case Format.ContactCard:
      return `${count}${who}${SEP}[名片]`;
    case Format.ServiceAccountCard:
      return `${count}${who}${SEP}[服务号名片]`;
  }

  if (Number(action) >= Number(ActionRange.CallSignals.from) && action !== Action.GroupVoiceCall && action !== Action.GroupVideoCall) {
    const kind = textField(json, 'type');
    const detail = escapeHtml(row.callTime || textField(json, 'text'));
    if (kind === 'voice' || kind === 'voiced') {
      return n > 0 ? `${count}[${who}]${SEP}[语音通话]` : `${who}${SEP}[语音通话]${NBSP2}${detail}`;
    }
    if (kind === 'video' || kind === 'videod') {
      return n > 0 ? `${count}${who}${SEP}[视频通话]` : `${who}${SEP}[视频通话]${NBSP2}${detail}`;
    }
  }

  return count + who + SEP + emojToHtml(removeLineBreaks(content), PREVIEW_EMOJI_HEIGHT);
}

/** The preview of a conversation's latest message, as sanitized HTML for the list. */
export function lastMessage(row: ReplyWithMessage, ctx: PreviewContext): string {
  return sanitizeHtml(build(row, ctx), 'inline');
}

/** Whether the row carries at least one mention marker (the list then shows "[有人@你]" before the preview). */
export function hasMentionMarker(symbols: string | undefined): boolean {
  try {
    const list: unknown = JSON.parse(symbols || '[]');
    return Array.isArray(list) && list.length > 0;
  } catch {
    return false;
  }
}
