// Tab badges and the application badge, from unread messages, mute settings and friend requests. The caller
// reads the rows; this decides what counts.
import { chatType } from './reply-rules';
import { Action } from '../protocol/codes';

interface UnreadMessage {
  type?: string;
  action?: string;
  sender?: number;
  receiver?: number;
  extra?: number;
  unread?: number;
}

interface DisturbRow {
  targetId?: number;
  /** 1 user, 2 group, 3 system, 4 service account. */
  type?: number;
}

export interface TabBadges {
  /** Messages tab (`chatNumber`). */
  chatNumber: number;
  /** Contacts tab (`bookNumber`): unread friend requests. */
  bookNumber: number;
  /** The application (launcher) badge: both together. */
  appBadge: number;
}

const DISTURB_KIND: Record<string, number> = { chat: 1, group: 2, system: 3, official: 4 };

/** Whether an unread message counts in the messages tab: unread, from another party, and its party not muted. */
function countsInTab(m: UnreadMessage, userId: number, muted: ReadonlySet<string>): boolean {
  if (Number(m.unread) !== 1) return false;
  const kind = m.type ?? chatType(m.action ?? Action.ChatMessage);
  const fromOther = kind === 'group' ? Number(m.extra) !== Number(userId) : Number(m.receiver) === Number(userId);
  return fromOther && !muted.has(`${DISTURB_KIND[kind] ?? 1}:${Number(m.sender)}`);
}

export function mutedParties(disturbs: readonly DisturbRow[]): Set<string> {
  return new Set(disturbs.map((d) => `${Number(d.type)}:${Number(d.targetId)}`));
}

export function tabBadges(
  unread: readonly UnreadMessage[],
  disturbs: readonly DisturbRow[],
  unreadFriendRequests: number,
  userId: number,
): TabBadges {
  const muted = mutedParties(disturbs);
  const chatNumber = unread.filter((m) => countsInTab(m, userId, muted)).length;
  const bookNumber = Math.max(0, Number(unreadFriendRequests) || 0);
  return { chatNumber, bookNumber, appBadge: chatNumber + bookNumber };
}

/** The number a conversation row shows: its badge, unless it is muted (a muted row keeps counting, unseen). */
export function rowBadge(reply: { badge?: number; disturb?: number }): number {
  return Number(reply.disturb) ? 0 : Math.max(0, Number(reply.badge) || 0);
}
