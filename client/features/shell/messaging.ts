// Everything a logged-in window needs to receive: the inbound dispatcher with the handlers of every feature.
// Fetched as one piece when a session starts (see `loadMessaging`), so the login page does not load it.
import { installDispatcher } from '@/features/conversations/dispatch';
import { installOutbox } from '@/features/chat/outbox';
import { installContacts } from '@/features/contacts/install';
import { installGroups } from '@/features/groups/install';
import { installMicro } from '@/features/micro/install';
import { installMoments } from '@/features/moments/install';
import { installCalls } from '@/features/calls';

export function installMessaging(): void {
  installDispatcher();
  installOutbox();
  installContacts();
  installGroups();
  installMicro();
  installMoments();
  installCalls();
}
