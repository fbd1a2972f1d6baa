// The call record written into the chat history when a one-to-one call ends (`handleRtcMessage`), and the
// call timer's text.
import type { Outcome, RtcType } from './machine';
import { Action, Format } from '../protocol/codes';

const OUTCOMES: Record<Outcome, { action: string; mine: string; theirs: string }> = {
  hangup: { action: Action.CallHungUp, mine: '通话结束', theirs: '通话结束' },
  rejectCall: { action: Action.CallRefused, mine: '已拒绝', theirs: '对方已拒绝' },
  cancelCall: { action: Action.CallCancelled, mine: '已取消', theirs: '对方已取消' },
  busyCall: { action: Action.CallBusy, mine: '对方正忙', theirs: '对方正忙' },
};

export interface CallRecordInput {
  outcome: Outcome;
  /** 0: this side ended the call; 1: the peer did. */
  direction: 0 | 1;
  /** The duration, used for a finished call only. */
  rtcTime: string;
  kind: RtcType;
  peer: number;
  userId: number;
  now: number;
}

/** The record in the shape of a received one, so the message builder stores it like any other. */
export function handleRtcMessage(input: CallRecordInput) {
  const o = OUTCOMES[input.outcome];
  const mine = input.direction === 0;
  return {
    id: input.now,
    sender: String(mine ? input.userId : input.peer),
    receiver: String(mine ? input.peer : input.userId),
    action: o.action,
    content: JSON.stringify({ text: mine ? o.mine : o.theirs, type: input.kind }),
    callTime: input.outcome === 'hangup' ? input.rtcTime : '',
    extra: '',
    title: '',
    format: Format.Text,
    loading: 0,
    isLocal: 1,
    fail: 0,
    unread: 0,
    createTime: input.now,
  };
}

const two = (n: number) => String(n).padStart(2, '0');

/** Seconds as hours:minutes:seconds; the hours are not capped. */
export function timerText(seconds: number): string {
  return `${two(Math.floor(seconds / 3600))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`;
}

/** An ICE candidate as the callee sends it: its JSON form plus the candidate line as `sdp`. */
export function calleeCandidate(c: RTCIceCandidateInit): Record<string, unknown> {
  const line = c.candidate ?? '';
  return { ...c, sdp: line.includes('candidate') ? line : `candidate:${line}`, adapterType: 'UNKNOWN' };
}

/** A pushed candidate arrives as an object or as its JSON text. */
export function candidateOf(content: unknown): RTCIceCandidateInit | null {
  let value = content;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!value || typeof value !== 'object' || typeof (value as RTCIceCandidateInit).candidate !== 'string') return null;
  const { candidate, sdpMid, sdpMLineIndex, usernameFragment } = value as RTCIceCandidateInit;
  return { candidate, sdpMid, sdpMLineIndex, usernameFragment };
}
