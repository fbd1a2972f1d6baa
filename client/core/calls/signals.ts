// Pushed call records (actions 900 to 929) as events of the one-to-one call (`checkCall`). Group call actions
// (910 to 927, 930, 931) are not one-to-one events and answer null.
import type { CallEvent } from './machine';
import { candidateOf } from './record';
import { Action } from '../protocol/codes';

export interface CallRecord {
  action: string;
  sender: string | number;
  content?: unknown;
}

const PLAIN: Record<string, 'acceptRtc' | 'rejectCall' | 'busyCall' | 'handleUp' | 'cancelCall' | 'otherAccept' | 'otherReject'> = {
  [Action.CallAccepted]: 'acceptRtc',
  [Action.CallRefused]: 'rejectCall',
  [Action.CallBusy]: 'busyCall',
  [Action.CallHungUp]: 'handleUp',
  [Action.CallCancelled]: 'cancelCall',
  [Action.CallAcceptedElsewhere]: 'otherAccept',
  [Action.CallRefusedElsewhere]: 'otherReject',
};

export function callEventOf(record: CallRecord): CallEvent | null {
  const from = Number(record.sender);
  if (!Number.isFinite(from)) return null;
  const action = String(record.action);
  const text = typeof record.content === 'string' ? record.content : '';
  if (action === Action.VoiceCall) return { type: 'incoming', kind: 'voiced', from };
  if (action === Action.VideoCall) return { type: 'incoming', kind: 'videod', from };
  if (PLAIN[action]) return { type: PLAIN[action], from };
  if (action === Action.CallCandidate) {
    const candidate = candidateOf(record.content);
    return candidate ? { type: 'transmitIce', from, candidate } : null;
  }
  if (action === Action.CallOffer) return text ? { type: 'acceptOffer', from, sdp: text } : null;
  if (action === Action.CallAnswer) return text ? { type: 'answer', from, sdp: text } : null;
  return null;
}
