// Writes a closed group call into the local call table and, for a call from a group, its notice into the
// group's conversation; then tells the call pages.
import { CallService } from '@/core/db';
import type { InboundRecord } from '@/core/dispatch';
import { groupCallNotice, groupCallRecord, participantsOf, type GroupCallRecordInput } from '@/core/calls';
import { currentSession, dispatcher } from '@/features/conversations/dispatch';
import { bus } from '@/features/shell/bus';
import { Action, Format } from '@/core/protocol/codes';

export async function writeGroupCallRecord(input: Omit<GroupCallRecordInput, 'now'> & { groupId: number }): Promise<void> {
  const session = currentSession();
  if (!session) return;
  const now = Date.now();
  const row = groupCallRecord({ ...input, now });
  await CallService.insert([row]);
  bus.emit('refreshCallList');
  if (!input.groupId) return;
  const callerName = participantsOf(row.memberList).find((m) => m.uid === input.caller)?.name ?? '';
  // A local group notice, in the shape of a received one, so the conversation takes it like any other.
  const record: InboundRecord = {
    id: now,
    action: Action.AddedToGroup,
    sender: String(input.groupId),
    receiver: String(input.groupId),
    extra: String(input.caller),
    content: groupCallNotice({ callerName, kind: input.kind, rtcTime: input.rtcTime }),
    title: '',
    format: Format.Text,
    loading: 0,
    isLocal: 1,
    fail: 0,
    unread: 0,
    createTime: now,
  };
  await dispatcher.landing.landRecords([record], input.groupId);
}
