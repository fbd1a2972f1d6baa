// The shell's view of the push connection: started with the logged-in session, stopped before any session ends.
// The connection and its frame codec are fetched when a session starts, so the login page never loads them.
import type { InboundRecord } from '@/core/protocol/codec';
import { store } from '@/store';

let core: Promise<typeof import('@/core/push')> | null = null;

export async function connectSocket(handlers: { onMessage: (r: InboundRecord) => void; onBound: () => void }): Promise<void> {
  const user = store.state.user.user;
  if (!user) return;
  const { connectSocket: connectPush } = await (core ??= import('@/core/push'));
  connectPush({ uid: user.id, token: store.state.user.token, ...handlers });
}

/** Nothing to stop while no connection was ever started in this page. */
export function stopConnect(): void {
  if (core) void core.then(({ stopConnect: stopPush }) => stopPush());
}
