// What an alert says about a new message: its one-line text, the conversation's title and avatar, and where a
// click leads. Everything here is plain text; the pop-up cards show it as text and notifications take it as is.
import { GroupService, MemberService, OfficialService, UserService } from '@/core/db';
import { shownName } from '@/core/contacts/shown-name';
import { parseJsonObject, textField } from '@/core/view/types';
import { siteinfo } from '@/config/siteinfo';
import { Action, Format } from '@/core/protocol/codes';
import type { InboundRecord } from '@/core/protocol/inbound-record';
import { conversationTag } from '@/core/conversations/notification-tag';

/** What an alert reads of an inbound record. */
export type AlertMessage = Pick<InboundRecord, 'action' | 'sender' | 'format' | 'content' | 'title' | 'extra'>;

export interface ChatRoute {
  name: 'microChat' | 'groupChat';
  query: { id: string; action: string };
}

export interface ConversationSummary {
  title: string;
  body: string;
  avatar: string;
  route: ChatRoute | null;
  conversationId: string;
  /** What a notification carries to open the conversation when clicked (`conversationTag`); null: nowhere. */
  tag: string | null;
}

const FORMAT_TEXT: Record<number, string> = {
  [Format.Picture]: '[图片]',
  [Format.Voice]: '[语音]',
  [Format.Video]: '[视频]',
  [Format.File]: '[文件]',
  [Format.Location]: '[位置]',
  [Format.Link]: '[链接]',
  [Format.Article]: '[链接]',
  [Format.ContactCard]: '[名片]',
  [Format.Sticker]: '[表情]',
  [Format.ServiceAccountCard]: '[服务号名片]',
};

/** The actions whose records belong to a conversation a pop-up can open. */
const CONVERSATION_ACTIONS: readonly string[] = [Action.ChatMessage, Action.GroupMessage, Action.RobotMessage, Action.ServiceAccountMessage];

const ENTITIES: Record<string, string> = { '&nbsp;': ' ', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'", '&amp;': '&' };

/** Line breaks become spaces, every other tag goes, entities are read; trimmed. */
function stripHtml(text: string): string {
  return String(text ?? '')
    .replace(/<br\s*\/?>/gi, ' ')
    .replace(/<[^>]*>/g, '')
    .replace(/&(nbsp|lt|gt|quot|#39|amp);/g, (e) => ENTITIES[e])
    .trim();
}

export function messageText(m: AlertMessage): string {
  const fixed = FORMAT_TEXT[Number(m.format)];
  if (fixed) return fixed;
  let text = String(m.content ?? '');
  if (text.trim().startsWith('{')) {
    const json = parseJsonObject(text);
    if (Object.keys(json).length || text.trim() === '{}') {
      const banner = json.banner && typeof json.banner === 'object' ? (json.banner as Record<string, unknown>) : {};
      text = textField(json, 'text') || textField(json, 'title') || textField(json, 'name') || textField(banner, 'title');
    }
  }
  const line = Array.from(stripHtml(text)).slice(0, 120).join('');
  return line || '[新消息]';
}

export function avatarUrl(prefix: string, id: unknown): string {
  const key = String(id ?? '').trim();
  return key && key !== '-1' ? siteinfo.baseUrl + prefix + encodeURIComponent(key) : siteinfo.logo;
}

function conversationRoute(m: AlertMessage): ChatRoute | null {
  const action = String(m.action);
  const id = String(m.sender);
  if (action === Action.ServiceAccountMessage) return { name: 'microChat', query: { id, action } };
  if (action === Action.ChatMessage || action === Action.GroupMessage || action === Action.RobotMessage) return { name: 'groupChat', query: { id, action } };
  return null;
}

async function first(read: Promise<Array<Record<string, unknown>>>): Promise<Record<string, unknown> | undefined> {
  try {
    return (await read)[0];
  } catch {
    return undefined;
  }
}

/** A group member as the chat shows them: from the local store, not from what the message calls them. */
async function memberName(groupId: number, uid: number, name: string): Promise<string> {
  const [user, member] = await Promise.all([first(UserService.getTable({ id: uid })), first(MemberService.getTable({ groupId, uid }))]);
  return shownName(uid, name, { [String(uid)]: user?.alias as string | undefined }, { [String(uid)]: member?.alias as string | undefined });
}

export async function resolveConversation(m: AlertMessage): Promise<ConversationSummary> {
  const action = String(m.action);
  const sender = Number(m.sender);
  const text = messageText(m);
  const route = conversationRoute(m);
  const base = { conversationId: String(m.sender), route, tag: route ? conversationTag(action, m.sender) : null };
  if (action === Action.SystemMessage) return { ...base, route: null, tag: null, title: '系统消息', body: text, avatar: siteinfo.logo };
  if (action === Action.GroupMessage || action === Action.RobotMessage) {
    const group = await first(GroupService.getTable({ id: sender }));
    const titleName = textField(parseJsonObject(m.title), 'name');
    const member = titleName && (await memberName(sender, Number(m.extra), titleName));
    const hasExtra = m.extra !== undefined && m.extra !== null && m.extra !== '';
    return {
      ...base,
      title: String(group?.name || '群聊'),
      body: member ? `${member}：${text}` : text,
      avatar: hasExtra ? avatarUrl(siteinfo.avatarConst, m.extra) : siteinfo.logo,
    };
  }
  if (action === Action.ServiceAccountMessage) {
    const account = await first(OfficialService.getTable({ id: sender }));
    return { ...base, title: String(account?.name || '服务号'), body: text, avatar: avatarUrl(siteinfo.micro, m.sender) };
  }
  const user = await first(UserService.getTable({ id: sender }));
  const title = shownName(sender, user?.name || user?.nickname, { [String(sender)]: user?.alias as string | undefined }) || '新消息';
  return { ...base, title, body: text, avatar: avatarUrl(siteinfo.avatarConst, m.sender) };
}

/** The message belongs to the chat shown in this window. */
export function isCurrentConversation(m: AlertMessage, target: { id?: unknown; action?: unknown } | null | undefined): boolean {
  if (!target || target.id === undefined || target.id === null || target.id === '') return false;
  const action = String(m.action);
  if (!CONVERSATION_ACTIONS.includes(action) || String(target.action) !== action) return false;
  return String(target.id) === String(m.sender);
}
