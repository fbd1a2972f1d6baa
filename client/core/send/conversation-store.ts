// Keeping the conversation (Replys row) of a sent message current: created by the first message, otherwise
// pointed at the newest message. A sent message never raises a badge.
import { ReplyService, UserService, GroupService } from '@/core/db/services';
import { replyBody } from '@/core/conversations/reply-body';
import type { ReplyRecord } from '@/core/conversations/reply-rules';
import type { Me, OutgoingRow } from './types';

export async function currentReply(party: number, type: string) {
  const rows = await ReplyService.getTable({ sender: Number(party), type });
  return rows[0] ?? null;
}

/** Creates or updates the conversation of a message the user wrote. */
export async function replyForSent(row: OutgoingRow, party: number, me: Me): Promise<void> {
  const existing = await currentReply(party, row.type);
  const time = Number(row.timestamp) || Date.now();
  if (existing) {
    const values: Record<string, unknown> = { updatetime: time, messageId: row.messageId };
    if (Number(existing.remove) === 1 && !row.fail) values.remove = 0;
    await ReplyService.editData(existing.id, values);
    return;
  }
  const record: ReplyRecord = { id: row.messageId, action: row.action, sender: row.sender, receiver: row.receiver, extra: row.extra, content: row.content, title: row.title, age: row.age, timestamp: time };
  const [user] = row.type === 'chat' ? await UserService.getTable({ id: Number(party) }) : [];
  const [group] = row.type === 'group' ? await GroupService.getTable({ id: Number(party) }) : [];
  const body = replyBody(record, party, me.id, { route: null, userName: me.name, rows: { user, group } });
  await ReplyService.insert([body]);
}

/** Points the conversation at its newest remaining message after a delete (or clears it when none is left). */
export async function pointToLatest(party: number, type: string, latest: { messageId?: number; timestamp?: number } | null) {
  const existing = await currentReply(party, type);
  if (!existing) return;
  if (!latest) {
    await ReplyService.editData(existing.id, { messageId: 0 });
    return;
  }
  await ReplyService.editData(existing.id, { messageId: Number(latest.messageId), updatetime: Number(latest.timestamp) || existing.updatetime });
}
