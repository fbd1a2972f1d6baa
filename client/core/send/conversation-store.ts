// The conversation (Replys row) after local deletes: it keeps pointing at its newest remaining message.
import { ReplyService } from '@/core/db/services';

async function currentReply(party: number, type: string) {
  const rows = await ReplyService.getTable({ sender: Number(party), type });
  return rows[0] ?? null;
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
