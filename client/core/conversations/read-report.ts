// Reading a conversation: which messages count as unread from others, and the read report sent for them.
import { Action } from '../protocol/codes';

export interface ReadableMessage {
  messageId?: number;
  sender?: number;
  receiver?: number;
  extra?: number;
  unread?: number;
  action?: string;
}

export type ConversationKind = 'chat' | 'group' | 'system' | 'official';

/** Unread messages written by others: groups by `extra`, others by being addressed to the user. */
export function unreadFromOthers<T extends ReadableMessage>(messages: readonly T[], kind: ConversationKind, userId: number): T[] {
  return messages.filter((m) => {
    if (Number(m.unread) !== 1) return false;
    return kind === 'group' ? Number(m.extra) !== Number(userId) : Number(m.receiver) === Number(userId);
  });
}

type ReadReport =
  | { path: '/message/read'; body: { idList: number[]; uid: number } }
  | { path: '/message/read/group'; body: { content: Record<string, number[]>; groupId: number } };

/**
 * The report for messages just read, or null when nothing is to be reported (system and service-account
 * conversations are marked read locally only).
 */
export function readReport(kind: ConversationKind, partyId: number, read: readonly ReadableMessage[]): ReadReport | null {
  const ids = read.map((m) => Number(m.messageId)).filter((id) => Number.isFinite(id));
  if (!ids.length) return null;
  if (kind === 'chat') return { path: '/message/read', body: { idList: ids, uid: Number(partyId) } };
  if (kind !== 'group') return null;
  const content: Record<string, number[]> = {};
  for (const m of read) {
    const id = Number(m.messageId);
    if (!Number.isFinite(id)) continue;
    (content[String(m.extra)] ??= []).push(id);
  }
  return { path: '/message/read/group', body: { content, groupId: Number(partyId) } };
}

/** From the list's "标为已读", a chat reports only ordinary messages (action below 5) and service-account ones. */
export function reportableFromList(m: ReadableMessage): boolean {
  const a = Number(m.action);
  return a <= Number(Action.RobotMessage) || a === Number(Action.ServiceAccountMessage);
}

/** The notice over the chat view while a conversation has unread messages. */
export function newMessagesNotice(badge: number): string {
  return badge > 0 ? `${badge}条新消息` : '';
}
