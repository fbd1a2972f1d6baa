// Stores a call record like a received message and puts it in the peer's conversation and the open chat.
import { MessageService } from '@/core/db';
import { applyReplies, assembleMessage, Lookups, storedForm, type InboundRecord } from '@/core/dispatch';
import type { ReplyRecord } from '@/core/conversations/reply-rules';
import { handleRtcMessage, type CallRecordInput } from '@/core/calls';
import { currentRoute, currentSession } from '@/features/conversations/dispatch';
import { bus } from '@/features/shell/bus';
import { utils } from '@/features/shell/utils';

export async function writeCallRecord(input: Omit<CallRecordInput, 'userId' | 'now'>): Promise<void> {
  const session = currentSession();
  if (!session) return;
  const record = handleRtcMessage({ ...input, userId: session.userId, now: Date.now() }) as unknown as InboundRecord;
  const lookups = new Lookups(session);
  const stored = storedForm(record, session.userId);
  await lookups.prefetch([stored]);
  const row = assembleMessage(stored, await lookups.authorNames(stored));
  const [inserted] = await MessageService.insert([row]);
  const ctx = { ...session, route: currentRoute() };
  await applyReplies([{ record: record as unknown as ReplyRecord, partyId: input.peer }], ctx, lookups);
  await utils.updateReply();
  if (inserted) bus.emit('updateMessageList', { id: inserted.id, chatid: input.peer });
}
