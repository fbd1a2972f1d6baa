// Wires one-to-one calls to this window: pushed call records (`checkCall`) and the call buttons ("callRtcBus").
import { callEventOf, type CallRecord } from '@/core/calls';
import { dispatcher } from '@/features/conversations/dispatch';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { busyCall } from './api';
import { stopRing } from './tones';
import { singleCall } from './single/single-call';

/** Pushed actions 900 to 998; group call actions are left to group calls. */
export function checkCall(record: CallRecord): void {
  const event = callEventOf(record);
  if (!event) return;
  // Busy in a group call: the one-to-one caller hears busy and nothing is shown.
  if (event.type === 'incoming' && store.state.user.onLine && singleCall.view.state.phase === 'idle') {
    void busyCall(event.from).catch(() => undefined);
    return;
  }
  singleCall.dispatch(event);
}

export function installCalls(): void {
  dispatcher.onCall((record) => checkCall(record as CallRecord));
  bus.on('closeMusic', () => stopRing());
  bus.on('callRtcBus', (payload) => {
    const { rtcType, userId } = (payload ?? {}) as { rtcType?: string; userId?: unknown };
    const peer = Number(userId);
    if ((rtcType === 'voice' || rtcType === 'video') && Number.isFinite(peer) && peer > 0) {
      singleCall.dispatch({ type: 'start', kind: rtcType, peer });
    }
  });
}
