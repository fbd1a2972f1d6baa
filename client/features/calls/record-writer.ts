// Lands a call record like a received message in the peer's conversation.
import { handleRtcMessage, type CallRecordInput } from '@/core/calls';
import { currentSession, dispatcher } from '@/features/conversations/dispatch';

export async function writeCallRecord(input: Omit<CallRecordInput, 'userId' | 'now'>): Promise<void> {
  const session = currentSession();
  if (!session) return;
  await dispatcher.landing.landRecords([handleRtcMessage({ ...input, userId: session.userId, now: Date.now() })], input.peer);
}
