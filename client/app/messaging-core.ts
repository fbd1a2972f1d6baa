// Everything a logged-in window needs to receive, assembled in one place: the inbound dispatcher with the
// handlers of every feature (contacts, groups, service accounts, moments, calls). Fetched as one piece when a
// session starts (`loadMessaging` in ./messaging.ts), so the login page does not load it.
import { dispatcher, updateReply } from '@/features/conversations/dispatch';
import { installOutbox } from '@/features/chat/outbox';
import { installContacts } from '@/features/contacts/install';
import { installGroups } from '@/features/groups/install';
import { installMicro } from '@/features/micro/install';
import { installMoments } from '@/features/moments/install';
import { installCalls } from '@/features/calls';
import type { InboundRecord } from '@/core/protocol/inbound-record';

export function installMessaging(): void {
  installOutbox();
  installContacts();
  installGroups();
  installMicro();
  installMoments();
  installCalls();
}

export { updateReply };

/** The live path of a pushed record (`onMessageReceived`). */
export const handleInbound = (record: InboundRecord): Promise<void> => dispatcher.handleInbound(record);

/** Fetches the offline list and hands it to the dispatcher; a server out of reach leaves it for the next bind. */
export async function getOfflines(): Promise<void> {
  await dispatcher.getOfflines().catch((e) => console.warn('离线消息获取失败', e));
}
