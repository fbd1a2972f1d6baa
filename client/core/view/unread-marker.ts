// Where the "以下为新消息" line goes when a conversation is opened: above the oldest message from someone else
// that was still unread at that moment. It stays there while the conversation is open, although the opening
// itself marks those messages read.
import { unreadFromOthers, type ConversationKind, type ReadableMessage } from '@/core/conversations/read-report';

export const UNREAD_LINE_TEXT = '以下为新消息';

/** The row id of the oldest unread message from others, 0 when there is none. */
export function firstUnreadRowId(messages: readonly (ReadableMessage & { id?: number })[], kind: ConversationKind, userId: number): number {
  const ids = unreadFromOthers(messages, kind, userId)
    .map((m) => Number(m.id))
    .filter((id) => Number.isFinite(id) && id > 0);
  return ids.length ? Math.min(...ids) : 0;
}

/**
 * Whether the jump button is offered: there is a line, and it is above what the reader sees (either not loaded
 * yet, or loaded and scrolled out of view at the top).
 */
export function unreadLineAbove(lineId: number, line: { top: number } | null, view: { top: number }): boolean {
  if (!lineId) return false;
  if (!line) return true;
  // A line scrolled to the top edge may sit a fraction of a pixel above it.
  return line.top < view.top - 1;
}
