// Wires the service-account records of the push stream to this window's dispatcher, REST client and bus.
import { dispatcher } from '@/features/conversations/dispatch';
import { getOfficalDetail } from '@/features/rest/api/favorites';
import { announce } from '@/features/shell/bus';
import { microEventHandlers } from './events';
import { editMicro, findOfficial } from './officials';
import { followSettled } from './actions';

export function installMicro(): void {
  const handlers = microEventHandlers({
    isFollowed: async (id) => {
      await followSettled(id).catch(() => undefined);
      return Number((await findOfficial(id))?.remove ?? 1) === 0;
    },
    storeMessage: (record) => dispatcher.handleMessages([record]),
    getDetail: (id) => getOfficalDetail(id),
    editMicro,
    emit: announce,
  });
  for (const [action, handler] of Object.entries(handlers)) dispatcher.onEvent(action, handler);
}
