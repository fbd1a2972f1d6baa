// The list's actions on a conversation: mark everything read (with the read report), pin, delete.
import { MessageService, ReplyService, type Row } from '@/core/db';
import { inConversation } from '@/core/conversations/membership';
import { readReport, reportableFromList, unreadFromOthers, type ConversationKind } from '@/core/conversations/read-report';
import { readGroupMessages, readMessages } from '@/features/rest/api/message';
import { currentSession, refresher } from './dispatch';

export interface ConversationRow {
  id: number;
  sender: number;
  type: string;
  action: string;
  top?: number;
}

/** The unread messages of the conversation written by others. */
async function unreadOfConversation(reply: ConversationRow, userId: number): Promise<Row[]> {
  const kind = reply.type as ConversationKind;
  const rows = await MessageService.getTable({ type: kind, sender: Number(reply.sender), unread: 1 });
  return unreadFromOthers(rows, kind, userId);
}

/**
 * Mark all as read ("标为已读"): every unread message from others is read now, the badge and mention markers go,
 * and the server hears of it (chats: ordinary and service-account messages only when asked from the list).
 */
export async function markAllRead(reply: ConversationRow, fromList = true): Promise<void> {
  const session = currentSession();
  if (!session) return;
  const unread = await unreadOfConversation(reply, session.userId);
  const now = Date.now();
  if (unread.length) {
    await MessageService.updateUnreads({ unread: 0, ageBegineTime: now }, { id: { in: unread.map((m) => m.id) } });
  }
  await ReplyService.editData(reply.id, { badge: 0, symbols: '[]' });
  await refresher.request({ tabs: true, list: true });
  const reported = reply.type === 'chat' && fromList ? unread.filter(reportableFromList) : unread;
  const report = readReport(reply.type as ConversationKind, Number(reply.sender), reported as never);
  if (!report) return;
  if (report.path === '/message/read') await readMessages(report.body);
  else await readGroupMessages(report.body);
}

export async function togglePin(reply: ConversationRow): Promise<void> {
  await ReplyService.setCulnumTop({ id: reply.id }, Number(reply.top) ? 0 : 1);
  await refresher.request({ list: true });
}

/** Deletes the conversation and every message of it from this device. */
export async function deleteConversation(reply: ConversationRow): Promise<void> {
  const session = currentSession();
  if (!session) return;
  const kind = reply.type as ConversationKind;
  const party = Number(reply.sender);
  const candidates = await MessageService.getTable(
    kind === 'group' ? { type: kind, sender: party } : [{ type: kind, sender: party }, { or: { type: kind, receiver: party } }],
  );
  const ids = candidates.filter((m) => inConversation(m, kind, party, session.userId)).map((m) => m.id);
  if (ids.length) await MessageService.delMessages({ id: { in: ids } });
  await ReplyService.delDataById(reply.id);
  await refresher.request({ tabs: true, list: true });
}
