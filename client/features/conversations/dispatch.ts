// Wires the inbound dispatcher and the list refresher to this window's store, bus, REST endpoints and alerts,
// and installs them in the shell's utility object.
import { createLedger, Dispatcher, Refresher } from '@/core/dispatch';
import type { RoutePath } from '@/core/conversations/reply-rules';
import { lookupOffline, receiveAll, receiveMessage } from '@/features/rest/api/message';
import { getUserInfo } from '@/features/login/api';
import { announce, bus } from '@/features/shell/bus';
import { onAccountDisabled, onLoggedInElsewhere } from '@/features/shell/session';
import { notifyNewMessage } from '@/features/alerts/notify';
import { refreshNameBook } from '@/features/contacts/name-book';
import { store } from '@/store';

export function currentSession(): { userId: number; userName: string } | null {
  const user = store.state.user.user;
  if (!user || user.id === undefined || user.id === null) return null;
  return { userId: Number(user.id), userName: String(user.name ?? '') };
}

export function currentRoute(): RoutePath | null {
  const path = store.state.user.routePath as RoutePath | undefined;
  return path && path.id !== undefined ? path : null;
}

export const refresher = new Refresher({
  userId: () => currentSession()?.userId ?? null,
  onList: (rows) => {
    store.commit('user/SET_REPLYLIST', rows);
    void refreshNameBook();
  },
  onBadges: (badges) => {
    store.commit('user/SET_CHATNUMBER', badges.chatNumber);
    store.commit('user/SET_BOOKNUMBER', badges.bookNumber);
    bus.emit('setAppBadge', badges.appBadge);
  },
});

const LEDGER_KEY = 'ovix_delivery_failures';

export const dispatcher = new Dispatcher({
  session: currentSession,
  route: currentRoute,
  api: {
    receive: receiveMessage,
    receiveAll,
    lookupOffline,
    fetchUserName: async (id) => {
      const answer = await getUserInfo(id);
      return answer?.code === 200 && answer.data?.name ? String(answer.data.name) : null;
    },
  },
  emit: announce,
  refresher,
  ledger: createLedger({
    get: () => localStorage.getItem(LEDGER_KEY),
    set: (value) => localStorage.setItem(LEDGER_KEY, value),
  }),
  notifyNewMessage: (record) => notifyNewMessage(record as never),
  loggedInElsewhere: (record) => onLoggedInElsewhere(record as never),
  accountDisabled: () => onAccountDisabled(),
});

/** Reloads the conversation list and recounts the tab badges (`updateReply`). */
export function updateReply(): Promise<void> {
  return refresher.request({ tabs: true, list: true });
}
