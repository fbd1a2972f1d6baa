// Group calls without the page: the room tag, member maps, the picker's limit, pushed records (910 to 931)
// as group call events, the per-participant status, who makes the offer, and the call record.
import { highlight } from '@/core/groups/texts';
import { candidateOf } from './record';
import { timeFormat, type TimeInput } from '@/core/view/time';
import { Action, ActionRange, Format } from '@/core/protocol/codes';

export type GroupKind = 'groupRtcVoice' | 'groupRtcVideo';
/** user id (as text) -> display name, the caller included. */
export type MemberMap = Record<string, string>;
export interface Participant {
  uid: number;
  name: string;
}

/** 1 left, 2 refused, 3 busy, 4 timed out. */
export type Status = 1 | 2 | 3 | 4;
export const STATUS_TEXT: Record<Status, string> = { 1: '已离开', 2: '已拒绝', 3: '对方正忙', 4: '超时' };

export const typeCode = (kind: GroupKind) => (kind === 'groupRtcVideo' ? '11' : '10');

const TAG_CHARS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

/** "u" and 31 random letters or digits. */
export function roomTag(random: () => number = Math.random): string {
  let tag = 'u';
  for (let i = 0; i < 31; i++) tag += TAG_CHARS[Math.floor(random() * TAG_CHARS.length) % TAG_CHARS.length];
  return tag;
}

export function memberMapOf(list: Participant[]): MemberMap {
  return Object.fromEntries(list.map((p) => [String(p.uid), p.name]));
}

/** A pushed member map; anything that is not one reads as no members. */
export function participantsOf(content: unknown): Participant[] {
  let value = content;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return [];
    }
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return [];
  return Object.entries(value as Record<string, unknown>)
    .map(([id, name]) => ({ uid: Number(id), name: typeof name === 'string' ? name : '' }))
    .filter((p) => Number.isSafeInteger(p.uid) && p.uid > 0);
}

/** Whether one more may be selected: those in the call (the own user for a new call), the selection and the new one. */
export function maySelectMore(inCall: number, selected: number, limit: number): boolean {
  return inCall + selected + 1 <= limit;
}

export const limitText = (limit: number) => `最多只能邀请${limit}个成员`;

export type GroupEvent =
  | { type: 'invite'; kind: GroupKind; from: number; tag: string; members: Participant[]; groupId: number }
  | { type: 'acceptRtc'; from: number; tag: string; video: boolean }
  | { type: 'status'; from: number; tag: string; status: Status }
  | { type: 'voiceSwitch' | 'cameraSwitch'; from: number; tag: string; on: boolean }
  | { type: 'addGroup'; from: number; tag: string; members: Participant[] }
  | { type: 'cancelCall' | 'handleUp' | 'voiceDisable' | 'voiceResume' | 'groupOtherAccept' | 'groupOtherReject'; from: number; tag: string }
  | { type: 'acceptOffer'; from: number; tag: string; sdp: string; video: boolean }
  | { type: 'answer'; from: number; tag: string; sdp: string }
  | { type: 'transmitIce'; from: number; tag: string; candidate: RTCIceCandidateInit };

interface GroupRecord {
  action: string;
  sender: string | number;
  content?: unknown;
  extra?: unknown;
  title?: unknown;
}

const PLAIN: Record<string, 'cancelCall' | 'handleUp' | 'voiceDisable' | 'voiceResume' | 'groupOtherAccept' | 'groupOtherReject'> = {
  [Action.GroupCallCancelled]: 'cancelCall',
  [Action.GroupCallEnded]: 'handleUp',
  [Action.GroupCallMutedAll]: 'voiceDisable',
  [Action.GroupCallUnmutedAll]: 'voiceResume',
  [Action.GroupCallAcceptedElsewhere]: 'groupOtherAccept',
  [Action.GroupCallRefusedElsewhere]: 'groupOtherReject',
};
const STATUSES: Record<string, Status> = {
  [Action.GroupCallRefused]: 2,
  [Action.GroupCallBusy]: 3,
  [Action.GroupCallLeft]: 1,
  [Action.GroupCallTimedOut]: 4,
};

function jsonObject(text: string): Record<string, unknown> {
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

/** A pushed group call record as an event; anything else, or a malformed one, is null. */
export function groupEventOf(record: GroupRecord): GroupEvent | null {
  const from = Number(record.sender);
  if (!Number.isSafeInteger(from) || from <= 0) return null;
  const action = String(record.action);
  const text = typeof record.content === 'string' ? record.content : '';
  const extra = typeof record.extra === 'string' ? record.extra : '';
  // The offer's extra is a JSON text holding the tag; every other record carries the tag itself.
  const offerFields = action === Action.GroupCallOffer ? jsonObject(extra) : {};
  const tag = action === Action.GroupCallOffer ? String(offerFields.tag ?? '') : extra;
  if (!tag) return null;
  if (action === Action.GroupVoiceCall || action === Action.GroupVideoCall) {
    const members = participantsOf(record.content);
    const groupId = Number(jsonObject(typeof record.title === 'string' ? record.title : '').groupId);
    const kind = action === Action.GroupVoiceCall ? 'groupRtcVoice' : 'groupRtcVideo';
    return members.length ? { type: 'invite', kind, from, tag, members, groupId: Number.isSafeInteger(groupId) && groupId > 0 ? groupId : 0 } : null;
  }
  if (action === Action.GroupCallAccepted) return { type: 'acceptRtc', from, tag, video: Number(jsonObject(text).video) !== 0 };
  if (STATUSES[action]) return { type: 'status', from, tag, status: STATUSES[action] };
  if (action === Action.GroupCallMicrophone || action === Action.GroupCallCamera) return { type: action === Action.GroupCallMicrophone ? 'voiceSwitch' : 'cameraSwitch', from, tag, on: text !== 'false' };
  if (action === Action.GroupCallAdded) return { type: 'addGroup', from, tag, members: participantsOf(record.content) };
  if (PLAIN[action]) return { type: PLAIN[action], from, tag };
  if (action === Action.GroupCallOffer) return text ? { type: 'acceptOffer', from, tag, sdp: text, video: Number(offerFields.video) !== 0 } : null;
  if (action === Action.GroupCallAnswer) return text ? { type: 'answer', from, tag, sdp: text } : null;
  if (action === Action.GroupCallCandidate) {
    const candidate = candidateOf(record.content);
    return candidate ? { type: 'transmitIce', from, tag, candidate } : null;
  }
  return null;
}

export const isGroupAction = (action: unknown) => {
  const a = Number(action);
  const signals = ActionRange.GroupCallSignals;
  const elsewhere = a === Number(Action.GroupCallAcceptedElsewhere) || a === Number(Action.GroupCallRefusedElsewhere);
  return (a >= Number(signals.from) && a <= Number(signals.to)) || elsewhere;
};

/**
 * Whether this side offers to a participant who just accepted: of every pair, the one who was in the call
 * first. The caller always was; a called participant only once it has accepted itself.
 */
export function offersTo(caller: boolean, acceptedHere: boolean): boolean {
  return caller || acceptedHere;
}

/**
 * Participants still waiting when a 60-second timer runs out: those with neither media nor a status. The
 * own user never times out.
 */
export function timedOut(members: Participant[], self: number, withMedia: Set<number>, statuses: Record<number, Status>): number[] {
  return members.map((m) => m.uid).filter((uid) => uid !== self && !withMedia.has(uid) && !statuses[uid]);
}

export type EndReason = '拒绝通话' | '退出通话' | '取消通话' | '挂断电话' | '已经在其他设备接听';

export interface GroupCallRecordInput {
  caller: number;
  kind: GroupKind;
  members: MemberMap;
  tag: string;
  /** The timer's last value; empty when nobody connected. */
  rtcTime: string;
  reason: EndReason;
  now: number;
}

/** The row of the local call table. */
export function groupCallRecord(input: GroupCallRecordInput) {
  const connected = !!input.rtcTime;
  return {
    sender: input.caller,
    receiver: input.caller,
    video: input.kind === 'groupRtcVideo' ? 1 : 0,
    audio: input.kind === 'groupRtcVoice' ? 1 : 0,
    content: connected ? '已接通' : input.reason,
    memberList: JSON.stringify(input.members),
    action: connected ? Action.GroupCallAccepted : Action.GroupCallRefused,
    format: Format.Text,
    unread: connected ? 0 : 1,
    extra: input.tag,
    callTime: connected ? input.rtcTime : '',
    createTime: input.now,
  };
}

/** The title of a record in the call list: the caller's name, "发起了", the kind and "通话". */
export function callListTitle(record: { sender: unknown; audio: unknown; memberList: unknown }): string {
  const members = participantsOf(record.memberList);
  const caller = members.find((m) => m.uid === Number(record.sender))?.name ?? '';
  return `${caller}发起了${Number(record.audio) === 1 ? '语音' : '视频'}通话`;
}

/** The end time on a record's details: always a full date and time (the record is written when the call ends). */
export function callEndTime(record: { createTime: unknown }): string {
  return timeFormat(record.createTime as TimeInput, 'yyyy年mm月dd日 hh:MM:ss');
}

export function callListLine(record: { memberList: unknown }): string {
  const members = participantsOf(record.memberList);
  return ` (${members.length}人)${members.map((m) => m.name).join(',')}`;
}

/** The notice the call leaves in its group's conversation (markup, the name escaped like every group notice). */
export function groupCallNotice(input: { callerName: string; kind: GroupKind; rtcTime: string }): string {
  const kind = input.kind === 'groupRtcVideo' ? '视频' : '语音';
  const who = highlight(input.callerName);
  return input.rtcTime ? `${who}发起的${kind}通话已结束，通话时长 ${input.rtcTime}` : `${who}发起的${kind}通话未接通`;
}
