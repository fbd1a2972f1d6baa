import { describe, expect, it } from 'vitest';
import { callEventOf, handleRtcMessage, idleCall, onLineOf, step, timerText, calleeCandidate, type CallEvent, type CallState, type Effect } from '.';

const PEER = 7;
const OTHER = 9;

function run(events: CallEvent[]): { state: CallState; effects: Effect[] } {
  let state = idleCall;
  let effects: Effect[] = [];
  for (const event of events) ({ state, effects } = step(state, event));
  return { state, effects };
}

// The effects of the last event, reduced to what the peer and the history see.
function visible(effects: Effect[]): string[] {
  return effects.flatMap((e) => {
    if (e.do === 'send') return [`send ${e.request}${e.type !== undefined ? ` type=${e.type}` : ''} to ${e.targetId}`];
    if (e.do === 'record') return [`record ${e.outcome}/${e.direction}`];
    if (e.do === 'toast' || e.do === 'refuse') return [`toast ${e.text}`];
    if (e.do === 'createOffer' || e.do === 'close' || e.do === 'startTimer') return [e.do];
    return [];
  });
}

const callOut = (kind: 'voice' | 'video' = 'video'): CallEvent[] => [{ type: 'start', kind, peer: PEER }, { type: 'mediaReady' }];
const callIn = (kind: 'voiced' | 'videod' = 'videod'): CallEvent[] => [{ type: 'incoming', kind, from: PEER }];
const inCallOut: CallEvent[] = [...callOut(), { type: 'acceptRtc', from: PEER }, { type: 'remoteMedia' }];
const inCallIn: CallEvent[] = [...callIn(), { type: 'accept' }, { type: 'acceptOffer', from: PEER, sdp: 'o' }, { type: 'remoteMedia' }];

describe('one-to-one call state machine', () => {
  it.each<[string, CallEvent[], string, string[]]>([
    ['a voice call asks for the peer once media is ready', callOut('voice'), 'ringingOut', ['send callVoice to 7']],
    ['a video call asks with callVideo', callOut('video'), 'ringingOut', ['send callVideo to 7']],
    ['acceptance makes the offer', [...callOut(), { type: 'acceptRtc', from: PEER }], 'connecting', ['createOffer']],
    ['peer media starts the timer', inCallOut, 'inCall', ['startTimer']],
    ['hanging up a connected call', [...inCallOut, { type: 'hangupPressed' }], 'closing', ['send hangup to 7', 'record hangup/0', 'close']],
    ['hanging up before acceptance cancels', [...callOut('voice'), { type: 'hangupPressed' }], 'closing', ['send cancelCall type=0 to 7', 'record cancelCall/0', 'close']],
    ['accepted but no media yet still cancels, as video', [...callOut(), { type: 'acceptRtc', from: PEER }, { type: 'hangupPressed' }], 'closing', ['send cancelCall type=1 to 7', 'record cancelCall/0', 'close']],
    ['the ring time-out cancels an unanswered call', [...callOut(), { type: 'ringTimeout' }], 'closing', ['toast 正在取消通话', 'send cancelCall type=1 to 7', 'record cancelCall/0', 'close']],
    ['the ring time-out after acceptance does nothing', [...callOut(), { type: 'acceptRtc', from: PEER }, { type: 'ringTimeout' }], 'connecting', []],
    ['the ring time-out in the call does nothing', [...inCallOut, { type: 'ringTimeout' }], 'inCall', []],
    ['no camera: the caller cancels although it never asked', [{ type: 'start', kind: 'video', peer: PEER }, { type: 'mediaFailed' }], 'closing', ['toast 请检查摄像头', 'send cancelCall type=1 to 7', 'record cancelCall/0', 'close']],
    ['the peer refuses', [...callOut(), { type: 'rejectCall', from: PEER }], 'closing', ['toast 对方拒绝通话', 'record rejectCall/1', 'close']],
    ['the peer is busy', [...callOut(), { type: 'busyCall', from: PEER }], 'closing', ['toast 对方忙线中', 'record busyCall/1', 'close']],
    ['the peer hangs up', [...inCallOut, { type: 'handleUp', from: PEER }], 'closing', ['toast 对方开始挂断电话', 'record hangup/1', 'close']],
    ['a signal from somebody else is ignored', [...callOut(), { type: 'rejectCall', from: OTHER }], 'ringingOut', []],
    ['starting a second call is refused', [...callOut(), { type: 'start', kind: 'voice', peer: OTHER }], 'ringingOut', ['toast 当前正在通话中']],
    ['a caller during an outgoing call hears busy', [...callOut(), { type: 'incoming', kind: 'voiced', from: OTHER }], 'ringingOut', ['send busyCall to 9']],
    // called side
    ['an incoming call rings without asking anything', callIn(), 'ringingIn', []],
    ['accepting tells the caller', [...callIn(), { type: 'accept' }], 'accepted', ['send acceptCall to 7']],
    ['the offer is answered', [...callIn(), { type: 'accept' }, { type: 'acceptOffer', from: PEER, sdp: 'o' }], 'accepted', []],
    ['refusing', [...callIn(), { type: 'hangupPressed' }], 'closing', ['send rejectCall to 7', 'record rejectCall/0', 'close']],
    ['no camera: the callee refuses', [...callIn(), { type: 'mediaFailed' }], 'closing', ['toast 请检查摄像头', 'send rejectCall to 7', 'record rejectCall/0', 'close']],
    ['hanging up a connected incoming call', [...inCallIn, { type: 'hangupPressed' }], 'closing', ['send hangup to 7', 'record hangup/0', 'close']],
    ['the caller cancels while ringing', [...callIn(), { type: 'cancelCall', from: PEER }], 'closing', ['toast 对方取消呼叫', 'record cancelCall/1', 'close']],
    ['the caller cancels just as this side accepts', [...callIn(), { type: 'accept' }, { type: 'cancelCall', from: PEER }], 'closing', ['toast 对方取消呼叫', 'record cancelCall/1', 'close']],
    ['busy from the very caller this side accepted is ignored', [...callIn(), { type: 'accept' }, { type: 'busyCall', from: PEER }], 'accepted', []],
    ['a second caller while ringing hears busy', [...callIn(), { type: 'incoming', kind: 'videod', from: OTHER }], 'ringingIn', ['send busyCall to 9']],
    ['another device accepted: closed without a record', [...callIn(), { type: 'otherAccept', from: PEER }], 'closing', ['toast 已经在其他设备接听', 'close']],
    ['another device refused: the same', [...callIn(), { type: 'otherReject', from: PEER }], 'closing', ['toast 已经在其他设备接听', 'close']],
    // after the window closed
    ['the window closes to idle', [...inCallOut, { type: 'hangupPressed' }, { type: 'closed' }], 'idle', []],
    ['a late hang-up of an ended call records nothing', [...inCallOut, { type: 'hangupPressed' }, { type: 'handleUp', from: PEER }], 'closing', []],
    ['a stale signal when idle does nothing', [{ type: 'handleUp', from: PEER }], 'idle', []],
    ['a caller during the closing tone hears busy', [...callIn(), { type: 'hangupPressed' }, { type: 'incoming', kind: 'voiced', from: OTHER }], 'closing', ['send busyCall to 9']],
  ])('%s', (_name, events, phase, effects) => {
    const result = run(events);
    expect(result.state.phase).toBe(phase);
    expect(visible(result.effects)).toEqual(effects);
  });

  it('keeps onLine as the store shows it: only the called side sets it', () => {
    expect(onLineOf(run(callOut()).state)).toBe(false);
    expect(onLineOf(run(callIn()).state)).toBe(true);
    expect(onLineOf(run([...callIn(), { type: 'accept' }]).state)).toBe(2);
    expect(onLineOf(run(inCallIn).state)).toBe(2);
    expect(onLineOf(run([...inCallIn, { type: 'hangupPressed' }]).state)).toBe(false);
  });
});

describe('pushed call records', () => {
  it.each<[string, unknown, CallEvent | null]>([
    ['900', '', { type: 'incoming', kind: 'voiced', from: 7 }],
    ['901', '', { type: 'incoming', kind: 'videod', from: 7 }],
    ['902', '', { type: 'acceptRtc', from: 7 }],
    ['906', '1', { type: 'cancelCall', from: 7 }],
    ['929', '', { type: 'otherReject', from: 7 }],
    ['908', 'v=0', { type: 'acceptOffer', from: 7, sdp: 'v=0' }],
    ['909', '', null],
    ['907', '{"candidate":"c","sdpMid":"0","sdpMLineIndex":0}', { type: 'transmitIce', from: 7, candidate: { candidate: 'c', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: undefined } }],
    ['907', { candidate: 'c', sdpMid: '0', sdp: 'candidate:c' }, { type: 'transmitIce', from: 7, candidate: { candidate: 'c', sdpMid: '0', sdpMLineIndex: undefined, usernameFragment: undefined } }],
    ['907', '{bad', null],
    ['912', '', null],
  ])('%s %j', (action, content, event) => {
    expect(callEventOf({ action, sender: '7', content })).toEqual(event);
  });
});

describe('call records and texts', () => {
  const base = { rtcTime: '00:01:05', kind: 'videod' as const, peer: 7, userId: 1, now: 1000 };
  it.each<[Parameters<typeof handleRtcMessage>[0], Partial<ReturnType<typeof handleRtcMessage>>]>([
    [{ ...base, outcome: 'hangup', direction: 0 }, { action: '905', sender: '1', receiver: '7', content: '{"text":"通话结束","type":"videod"}', callTime: '00:01:05' }],
    [{ ...base, outcome: 'rejectCall', direction: 1 }, { action: '903', sender: '7', receiver: '1', content: '{"text":"对方已拒绝","type":"videod"}', callTime: '' }],
    [{ ...base, outcome: 'cancelCall', direction: 0 }, { action: '906', content: '{"text":"已取消","type":"videod"}', callTime: '' }],
    [{ ...base, outcome: 'busyCall', direction: 1 }, { action: '904', content: '{"text":"对方正忙","type":"videod"}' }],
  ])('%j', (input, expected) => {
    expect(handleRtcMessage(input)).toMatchObject({ ...expected, unread: 0, isLocal: 1, loading: 0, id: 1000 });
  });

  it('formats the timer without capping hours and sends callee candidates with their line', () => {
    expect([0, 65, 3599, 3600 * 100 + 61].map(timerText)).toEqual(['00:00:00', '00:01:05', '00:59:59', '100:01:01']);
    expect(calleeCandidate({ candidate: '1 1 udp 5 1.2.3.4 9 typ host', sdpMid: '0' })).toMatchObject({ sdp: 'candidate:1 1 udp 5 1.2.3.4 9 typ host', adapterType: 'UNKNOWN' });
    expect(calleeCandidate({ candidate: 'candidate:1 1 udp' }).sdp).toBe('candidate:1 1 udp');
  });
});
