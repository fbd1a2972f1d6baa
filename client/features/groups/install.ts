// Wires the group records of the push stream to this window's dispatcher, REST client, store and bus.
import { groupEventHandlers } from '@/core/groups/events';
import { currentSession, dispatcher, refresher } from '@/features/conversations/dispatch';
import { getGroup } from '@/features/rest/api/groups';
import { getUserInfo } from '@/features/rest/api/contacts';
import { announce } from '@/features/shell/bus';

export function installGroups(): void {
  const handlers = groupEventHandlers({
    userId: () => currentSession()?.userId ?? null,
    getGroup: (id) => getGroup(id),
    getUserInfo: (id) => getUserInfo(id),
    emit: announce,
    storeMessage: (record) => dispatcher.handleMessages([record]),
    refresh: () => refresher.request({ tabs: true, list: true }),
  });
  for (const [action, handler] of Object.entries(handlers)) dispatcher.onEvent(action, handler);
}
