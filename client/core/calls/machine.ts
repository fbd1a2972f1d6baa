// The one-to-one call as a state machine: each event (a button, a pushed signal, a media outcome, a timer)
// gives the next state and the effects to carry out. Everything that can race (the peer cancelling while this
// side accepts, the ring time-out after acceptance, a stale signal after the window closed, a second caller)
// is decided here, so the controller only executes effects.

/** The call kind as it travels through the flow and into call records. */
export type RtcType = 'voice' | 'video' | 'voiced' | 'videod';
export type Outcome = 'hangup' | 'rejectCall' | 'cancelCall' | 'busyCall';
export type Request = 'callVoice' | 'callVideo' | 'acceptCall' | 'rejectCall' | 'busyCall' | 'cancelCall' | 'hangup';

type Phase =
  | 'idle'
  | 'ringingOut' // caller: window open, waiting for acceptance
  | 'connecting' // caller: accepted, offer sent
  | 'ringingIn' // callee: ringing
  | 'accepted' // callee: accept pressed or the offer arrived
  | 'inCall' // peer media arrived, timer running
  | 'closing'; // hang-up tone, window about to hide

export interface CallState {
  phase: Phase;
  kind: RtcType | null;
  peer: number;
}

export const idleCall: CallState = { phase: 'idle', kind: null, peer: -1 };

export type CallEvent =
  | { type: 'start'; kind: 'voice' | 'video'; peer: number }
  | { type: 'incoming'; kind: 'voiced' | 'videod'; from: number }
  | { type: 'mediaReady' }
  | { type: 'mediaFailed' }
  | { type: 'accept' }
  | { type: 'hangupPressed' }
  | { type: 'ringTimeout' }
  | { type: 'remoteMedia' }
  | { type: 'closed' }
  // pushed by the peer (or the server), `from` is the record's sender
  | { type: 'acceptRtc'; from: number }
  | { type: 'acceptOffer'; from: number; sdp: string }
  | { type: 'answer'; from: number; sdp: string }
  | { type: 'transmitIce'; from: number; candidate: unknown }
  | { type: 'rejectCall' | 'busyCall' | 'handleUp' | 'cancelCall' | 'otherAccept' | 'otherReject'; from: number };

export type Effect =
  | { do: 'refuse'; text: string }
  | { do: 'ring' }
  | { do: 'stopRing' }
  | { do: 'acquireMedia'; video: boolean }
  | { do: 'armRingTimeout' }
  | { do: 'send'; request: Request; targetId: number; type?: 0 | 1 }
  | { do: 'createOffer' }
  | { do: 'acceptOffer'; sdp: string }
  | { do: 'setAnswer'; sdp: string }
  | { do: 'addIce'; candidate: unknown }
  | { do: 'startTimer' }
  | { do: 'toast'; text: string }
  | { do: 'record'; outcome: Outcome; direction: 0 | 1 }
  | { do: 'close' };

interface Step {
  state: CallState;
  effects: Effect[];
}

export const isVideoKind = (kind: RtcType | null) => kind === 'video' || kind === 'videod';
export const isCalleeKind = (kind: RtcType | null) => kind === 'voiced' || kind === 'videod';

/** `onLine` as the store keeps it: true while an incoming call rings, 2 once accepted, false otherwise. */
export function onLineOf(state: CallState): boolean | 2 {
  if (!isCalleeKind(state.kind)) return false;
  if (state.phase === 'ringingIn') return true;
  if (state.phase === 'accepted' || state.phase === 'inCall') return 2;
  return false;
}

const PEER_ENDINGS: Record<string, { toast: string; outcome?: Outcome }> = {
  handleUp: { toast: '对方开始挂断电话', outcome: 'hangup' },
  cancelCall: { toast: '对方取消呼叫', outcome: 'cancelCall' },
  busyCall: { toast: '对方忙线中', outcome: 'busyCall' },
  rejectCall: { toast: '对方拒绝通话', outcome: 'rejectCall' },
  otherAccept: { toast: '已经在其他设备接听' },
  otherReject: { toast: '已经在其他设备接听' },
};

const stay = (state: CallState): Step => ({ state, effects: [] });
const closing = (state: CallState, effects: Effect[]): Step => ({
  state: { ...state, phase: 'closing' },
  effects: [...effects, { do: 'close' }],
});

/** The local end (hang-up button, media failure, ring time-out): what is sent and recorded depends on the state. */
function localEnd(state: CallState, extra: Effect[] = []): Step {
  const peer = state.peer;
  if (state.phase === 'inCall') {
    return closing(state, [...extra, { do: 'send', request: 'hangup', targetId: peer }, { do: 'record', outcome: 'hangup', direction: 0 }]);
  }
  if (isCalleeKind(state.kind)) {
    return closing(state, [...extra, { do: 'send', request: 'rejectCall', targetId: peer }, { do: 'record', outcome: 'rejectCall', direction: 0 }]);
  }
  const type = isVideoKind(state.kind) ? 1 : 0;
  return closing(state, [...extra, { do: 'send', request: 'cancelCall', targetId: peer, type }, { do: 'record', outcome: 'cancelCall', direction: 0 }]);
}

export function step(state: CallState, event: CallEvent): Step {
  const active = state.phase !== 'idle' && state.phase !== 'closing';
  switch (event.type) {
    case 'start':
      if (state.phase !== 'idle') return { state, effects: [{ do: 'refuse', text: '当前正在通话中' }] };
      return {
        state: { phase: 'ringingOut', kind: event.kind, peer: event.peer },
        effects: [{ do: 'ring' }, { do: 'armRingTimeout' }, { do: 'acquireMedia', video: event.kind === 'video' }],
      };
    case 'incoming':
      // A second caller, or the same one again while this side is still busy, hears busy and is never shown.
      if (state.phase !== 'idle') return { state, effects: [{ do: 'send', request: 'busyCall', targetId: event.from }] };
      return {
        state: { phase: 'ringingIn', kind: event.kind, peer: event.from },
        effects: [{ do: 'ring' }, { do: 'acquireMedia', video: event.kind === 'videod' }],
      };
    case 'closed':
      return state.phase === 'closing' ? stay(idleCall) : stay(state);
  }
  if (!active) return stay(state);

  switch (event.type) {
    case 'mediaReady':
      if (state.phase !== 'ringingOut') return stay(state);
      return { state, effects: [{ do: 'send', request: state.kind === 'video' ? 'callVideo' : 'callVoice', targetId: state.peer }] };
    case 'mediaFailed':
      return localEnd(state, [{ do: 'toast', text: '请检查摄像头' }]);
    case 'accept':
      if (state.phase !== 'ringingIn') return stay(state);
      return { state: { ...state, phase: 'accepted' }, effects: [{ do: 'stopRing' }, { do: 'send', request: 'acceptCall', targetId: state.peer }] };
    case 'hangupPressed':
      return localEnd(state);
    case 'ringTimeout':
      // Never cancelled: it only acts when the call is still unanswered.
      if (state.phase !== 'ringingOut') return stay(state);
      return localEnd(state, [{ do: 'toast', text: '正在取消通话' }]);
    case 'remoteMedia':
      if (state.phase !== 'connecting' && state.phase !== 'accepted') return stay(state);
      return { state: { ...state, phase: 'inCall' }, effects: [{ do: 'stopRing' }, { do: 'startTimer' }] };
  }

  // Signals from anybody but the peer of this call do not concern it.
  if (event.from !== state.peer) return stay(state);
  switch (event.type) {
    case 'acceptRtc':
      if (state.phase !== 'ringingOut') return stay(state);
      return { state: { ...state, phase: 'connecting' }, effects: [{ do: 'createOffer' }] };
    case 'acceptOffer':
      if (state.phase !== 'ringingIn' && state.phase !== 'accepted') return stay(state);
      return { state: { ...state, phase: 'accepted' }, effects: [{ do: 'acceptOffer', sdp: event.sdp }] };
    case 'answer':
      return state.phase === 'connecting' ? { state, effects: [{ do: 'setAnswer', sdp: event.sdp }] } : stay(state);
    case 'transmitIce':
      return { state, effects: [{ do: 'addIce', candidate: event.candidate }] };
    case 'busyCall':
      // The caller whose call this side has accepted cannot be busy for it.
      if (isCalleeKind(state.kind) && onLineOf(state) === 2) return stay(state);
      break;
  }
  const ending = PEER_ENDINGS[event.type];
  const effects: Effect[] = [{ do: 'toast', text: ending.toast }, { do: 'stopRing' }];
  if (ending.outcome) effects.push({ do: 'record', outcome: ending.outcome, direction: 1 });
  return closing(state, effects);
}
