// The shell's view of the push connection: started with the logged-in session, stopped before any session ends.
import { connectSocket as connectPush, stopConnect as stopPush } from '@/core/push';
import type { InboundRecord } from '@/core/protocol/codec';
import { store } from '@/store';

export function connectSocket(handlers: { onMessage: (r: InboundRecord) => void; onBound: () => void }): void {
  const user = store.state.user.user;
  if (!user) return;
  connectPush({ uid: user.id, token: store.state.user.token, ...handlers });
}

export function stopConnect(): void {
  stopPush();
}
