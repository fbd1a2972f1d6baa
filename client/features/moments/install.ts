// Wires the moment records of the push stream to this window's dispatcher, REST client and bus, and keeps the
// menu bar's marks current.
import { deleteMomentRecords, momentEventHandlers } from '@/core/moments';
import { dispatcher } from '@/features/conversations/dispatch';
import { getFzCom, getFzD } from '@/features/rest/api/moments';
import { announce, bus } from '@/features/shell/bus';
import { momentBadge, recountMoments } from './badge';

export function installMoments(): void {
  const handlers = momentEventHandlers({
    getFzD: (id) => getFzD(id) as never,
    getFzCom: (id) => getFzCom(id) as never,
    emit: announce,
  });
  for (const [action, handler] of Object.entries(handlers)) dispatcher.onEvent(action, handler);

  bus.on('updateMomentNumber', async (payload) => {
    const { message, type } = (payload ?? {}) as { message?: { content?: string }; type?: string };
    if (type === 'del' && message?.content) await deleteMomentRecords(message.content).catch(() => 0);
    await recountMoments();
  });
  bus.on('momentNoticesCleared', () => {
    momentBadge.number = 0;
  });
}
