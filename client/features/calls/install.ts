// Wires calls to this window: pushed call records (`checkCall`) to the one-to-one or the group call, and the call
// buttons ("callRtcBus", "reGroupRtcBus").
import { callEventOf, groupEventOf, isGroupAction, type CallRecord, type GroupKind } from '@/core/calls';
import { dispatcher } from '@/features/conversations/dispatch';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { busyCall } from './api';
import { singleCall } from './single/single-call';
import { groupBusy } from './group/api';
import { groupCall } from './group/group-call';
import { pickForCall } from './group/picker';

/** Pushed actions 900 to 998; group call actions go to the group call. */
export function checkCall(record: CallRecord): void {
  if (isGroupAction(record.action)) {
    const groupEvent = groupEventOf(record);
    // In a one-to-one call (whose caller side leaves `onLine` unset) a group invitation hears busy.
    if (groupEvent?.type === 'invite' && singleCall.view.state.phase !== 'idle') return void groupBusy(groupEvent.tag).catch(() => undefined);
    if (groupEvent) groupCall.handle(groupEvent);
    return;
  }
  const event = callEventOf(record);
  if (!event) return;
  // Busy in a group call: the one-to-one caller hears busy and nothing is shown.
  if (event.type === 'incoming' && store.state.user.onLine && singleCall.view.state.phase === 'idle') {
    void busyCall(event.from).catch(() => undefined);
    return;
  }
  singleCall.dispatch(event);
}

const groupKind = (payload: unknown): GroupKind =>
  (payload as { type?: string } | null)?.type === 'groupRtcVideo' ? 'groupRtcVideo' : 'groupRtcVoice';

export function installCalls(): void {
  dispatcher.onCall((record) => checkCall(record as CallRecord));
  bus.on('callRtcBus', (payload) => {
    const { rtcType, userId } = (payload ?? {}) as { rtcType?: string; userId?: unknown };
    const peer = Number(userId);
    if ((rtcType === 'voice' || rtcType === 'video') && Number.isFinite(peer) && peer > 0) {
      singleCall.dispatch({ type: 'start', kind: rtcType, peer });
    }
    if (rtcType === 'groupRtc' && Number.isFinite(peer) && peer > 0) pickForCall(groupKind(payload), peer);
  });
  bus.on('reGroupRtcBus', (payload) => {
    const { list } = (payload ?? {}) as { list?: { uid: number; name: string }[] };
    pickForCall(groupKind(payload), 0, Array.isArray(list) ? list : []);
  });
}
