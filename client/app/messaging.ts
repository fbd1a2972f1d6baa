// The window's messaging, reached without loading it: the dispatcher and every feature's handlers are fetched
// on first use (`loadMessaging`), once a page, so the login page never loads them. Everything else calls these.
import type { InboundRecord } from '@/core/protocol/inbound-record';

let core: Promise<typeof import('./messaging-core')> | null = null;

/** Fetches and installs the dispatcher with the handlers of every feature; once a page. */
export function loadMessaging(): Promise<typeof import('./messaging-core')> {
  return (core ??= import('./messaging-core').then((m) => {
    m.installMessaging();
    return m;
  }));
}

/** Reloads the conversation list and recounts the tab badges (`updateReply`). */
export async function updateReply(): Promise<void> {
  await (await loadMessaging()).updateReply();
}

/** Fetches the messages kept for this user while offline and lands them (`getOfflines`). */
export async function getOfflines(): Promise<void> {
  await (await loadMessaging()).getOfflines();
}

/** Hands a pushed record to the dispatcher. */
export async function handleInbound(record: InboundRecord): Promise<void> {
  await (await loadMessaging()).handleInbound(record);
}
