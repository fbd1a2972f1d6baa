// Wires the friend and organization records of the push stream to this window's dispatcher, REST client,
// store and bus.
import { contactEventHandlers } from '@/core/contacts/events';
import { dispatcher, refresher } from '@/features/conversations/dispatch';
import { getUserInfo } from '@/features/rest/api/contacts';
import { getDataSecond, getInfo } from '@/features/login/api';
import { announce } from '@/features/shell/bus';
import { store } from '@/store';

export function installContacts(): void {
  const handlers = contactEventHandlers({
    getUserInfo: (id) => getUserInfo(id),
    emit: announce,
    storeMessage: (record) => dispatcher.handleMessages([record]),
    refresh: (what) => refresher.request({ tabs: Boolean(what.tabs), list: Boolean(what.list) }),
    setApplies: (applies) => store.commit('user/SET_APPLY', applies),
    accountData: async () => Promise.all([getInfo(), getDataSecond()]) as never,
  });
  for (const [action, handler] of Object.entries(handlers)) dispatcher.onEvent(action, handler);
}
