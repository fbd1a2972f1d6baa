// The rules that keep a conversation (Replys row) current as messages come in: which kind a record belongs to,
// when it is "open" on screen, when it raises the badge, mention markers, and the row a first message creates.
// Pure: the caller reads the rows (party, conversation, route) from the store and writes the result back.
import { Action, ActionRange } from '../protocol/codes';
import type { InboundRecord } from '../protocol/inbound-record';

export type ChatType = 'chat' | 'group' | 'system' | 'official';

/** An inbound or sent record, as far as these rules read it. */
/** What a conversation update reads of an inbound record (or of a row in its shape). */
export type ConversationUpdate = Pick<
  InboundRecord,
  'action' | 'sender' | 'receiver' | 'extra' | 'content' | 'title' | 'age' | 'timestamp' | 'createTime'
> & { id?: InboundRecord['id'] };

/** The chat view's route query, or null when no chat is shown. */
export interface RoutePath {
  id?: number | string;
  action?: number | string;
}

/** The conversation kind of an action code. */
export function chatType(action: number | string): ChatType {
  const a = Number(action);
  const between = (range: { from: string; to: string }) => a >= Number(range.from) && a <= Number(range.to);
  if (a === Number(Action.SystemMessage)) return 'system';
  if (a === Number(Action.GroupMessage) || a === Number(Action.RobotMessage) || between(ActionRange.GroupConversation)) return 'group';
  if (between(ActionRange.ServiceAccounts)) return 'official';
  return 'chat';
}

export function recordTime(r: ConversationUpdate): number {
  return Number(r.timestamp ?? r.createTime ?? 0) || 0;
}

/** The record's conversation is on screen: same action and the route's id is the record's sender. */
export function isOpen(r: ConversationUpdate, route: RoutePath | null | undefined): boolean {
  return !!route && String(route.action) === String(r.action) && String(route.id) === String(r.sender);
}

/** For badges, a robot message (action 4) is open whenever its group is shown, although the route says "3". */
function isOpenForBadge(r: ConversationUpdate, route: RoutePath | null | undefined): boolean {
  if (!route || String(route.id) !== String(r.sender)) return false;
  return String(route.action) === String(r.action) || String(r.action) === Action.RobotMessage;
}

/** Written by someone else: for groups the member in `extra`, otherwise the sender. */
export function isFromOtherParty(r: ConversationUpdate, userId: number): boolean {
  const author = chatType(r.action) === 'group' ? r.extra : r.sender;
  return Number(author) !== Number(userId);
}

/** The message mentions the user: "@" + the user's name in the content, or "atAll" in the title. */
export function mentionsUser(r: ConversationUpdate, userName: string): boolean {
  const byName = !!userName && String(r.content ?? '').includes(`@${userName}`);
  return byName || String(r.title ?? '').includes('atAll');
}

interface MentionMarker {
  action: typeof Action.GroupMessage;
  extra: number;
  isClick: 0;
  isT: 1;
  sender: typeof Action.GroupMessage;
}

export function mentionMarker(memberId: number | string): MentionMarker {
  return { action: Action.GroupMessage, extra: Number(memberId), isClick: 0, isT: 1, sender: Action.GroupMessage };
}

function parseMarkers(symbols: string | undefined): MentionMarker[] {
  try {
    const list: unknown = JSON.parse(symbols || '[]');
    return Array.isArray(list) ? (list as MentionMarker[]) : [];
  } catch {
    return [];
  }
}

/** Adds a marker for the member unless one of that member is already there; returns the new `symbols` text. */
export function addMentionMarker(symbols: string | undefined, memberId: number | string): string {
  const markers = parseMarkers(symbols);
  if (!markers.some((m) => Number(m.extra) === Number(memberId))) markers.push(mentionMarker(memberId));
  return JSON.stringify(markers);
}

/** What an incoming record does to an existing conversation (the second half of `applyReplies`). */
interface ReplyUpdatePlan {
  /** Recount the conversation's badge (`conversationUnreadCount`). */
  recountBadge: boolean;
  /** New `symbols` text when a mention marker was added. */
  symbols?: string;
  /** Clear `remove`: a new message brings a removed conversation back. */
  clearRemove: boolean;
  /** The latest message and its time. */
  updatetime: number;
  messageId: number;
}

interface ExistingReply {
  remove?: number;
  symbols?: string;
  updatetime?: number;
  messageId?: number;
}

export function planReplyUpdate(
  reply: ExistingReply,
  r: ConversationUpdate,
  ctx: { userId: number; userName: string; route: RoutePath | null | undefined },
): ReplyUpdatePlan {
  const action = String(r.action);
  const counts =
    !isOpenForBadge(r, ctx.route) &&
    (chatType(action) === 'group' || Number(r.sender) !== Number(ctx.userId)) &&
    action !== Action.OwnChatMessage &&
    action !== Action.OwnGroupMessage;
  let symbols: string | undefined;
  if (counts && (action === Action.GroupMessage || action === Action.RobotMessage) && mentionsUser(r, ctx.userName)) {
    const next = addMentionMarker(reply.symbols, r.extra ?? 0);
    if (next !== (reply.symbols || '[]')) symbols = next;
  }
  // A record can be applied after a newer one: a sent or forwarded message is applied when the server has
  // answered, and an answer to it may have been pushed and applied before. The conversation keeps the newest.
  const time = recordTime(r);
  const current = Number(reply.updatetime) || 0;
  const newest = time >= current || !Number(reply.messageId);
  return {
    recountBadge: counts,
    symbols,
    clearRemove: Number(reply.remove) === 1,
    updatetime: newest ? time : current,
    messageId: newest ? Number(r.id) : Number(reply.messageId),
  };
}
