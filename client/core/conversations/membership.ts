// Which stored messages belong to a conversation, and which of them make up its badge. Used as filters over
// Messages rows by the store queries, the badge recount and the list's "删除".
import type { ChatType } from './reply-rules';

interface StoredMessage {
  type?: string;
  sender?: number;
  receiver?: number;
  extra?: number;
  unread?: number;
}

/**
 * A message of the conversation with `partyId` of the given kind: for groups the group is the sender; otherwise
 * the message goes between the user and the party, either way.
 */
export function inConversation(m: StoredMessage, kind: ChatType, partyId: number, userId: number): boolean {
  if (m.type !== kind) return false;
  const sender = Number(m.sender);
  const receiver = Number(m.receiver);
  if (kind === 'group') return sender === Number(partyId);
  return (
    (sender === Number(userId) && receiver === Number(partyId)) ||
    (sender === Number(partyId) && receiver === Number(userId))
  );
}

/**
 * The conversation's badge: its unread messages from the party (groups: from members other
 * than the user).
 */
export function conversationUnreadCount(
  messages: readonly StoredMessage[],
  kind: ChatType,
  partyId: number,
  userId: number,
): number {
  return messages.filter((m) => {
    if (Number(m.unread) !== 1 || m.type !== kind || Number(m.sender) !== Number(partyId)) return false;
    return kind !== 'group' || Number(m.extra) !== Number(userId);
  }).length;
}

/**
 * The launcher badge a window sets: only the window "main" sets one, only while someone is logged in and the
 * count is above 0; null removes it.
 */
export function appBadgeFor(windowLabel: string, loggedIn: boolean, count: number): number | null {
  if (windowLabel !== 'main' || !loggedIn) return null;
  return count > 0 ? count : null;
}
