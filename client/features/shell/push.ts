// The shell's view of the push connection: started with the logged-in session, stopped before any session ends.
// The connection and its frame codec are fetched when a session starts, so the login page never loads them.
import type { InboundRecord } from '@/core/protocol/inbound-record';
import { store } from '@/store';

let core: Promise<typeof import('@/core/push')> | null = null;

// Whether the server has accepted the bind of the current connection: the page is in touch with the server.
let bound = false;
const boundListeners = new Set<() => void>();

export const isPushBound = () => bound;

/** Runs `listener` after every accepted bind (the first and each after a reconnection). */
export function onPushBound(listener: () => void): () => void {
  boundListeners.add(listener);
  return () => boundListeners.delete(listener);
}

export async function connectSocket(handlers: { onMessage: (r: InboundRecord) => void; onBound: () => void }): Promise<void> {
  const user = store.state.user.user;
  if (!user) return;
  const { connectSocket: connectPush } = await (core ??= import('@/core/push'));
  connectPush({
    uid: user.id,
    token: store.state.user.token,
    onMessage: handlers.onMessage,
    onBound: () => {
      bound = true;
      handlers.onBound();
      for (const listener of boundListeners) listener();
    },
    onConnectionClosed: () => (bound = false),
  });
}

/** Nothing to stop while no connection was ever started in this page. */
export function stopConnect(): void {
  bound = false;
  if (core) void core.then(({ stopConnect: stopPush }) => stopPush());
}
