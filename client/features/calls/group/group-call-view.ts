// What the group call window shows: who is in the call, their streams and statuses, the switches and the
// timer. The controller (group-call.ts) writes it; GroupCallBox reads it.
import type { GroupKind, Participant, Status } from '@/core/calls';

export function freshView() {
  return {
    visible: false,
    kind: 'groupRtcVoice' as GroupKind,
    /** This side started the call. */
    caller: false,
    callerId: 0,
    groupId: 0,
    tag: '',
    memberList: [] as Participant[],
    streams: {} as Record<number, MediaStream>,
    userStatusObj: {} as Record<number, Status>,
    userMuteObj: {} as Record<number, boolean>,
    userVideoObj: {} as Record<number, boolean>,
    user_voice: {} as Record<number, boolean>,
    callFlag: false,
    isReady: false,
    acceptCall: false,
    isVideo: true,
    isAudio: true,
    /** Caller: members may use their microphones. Called: the caller has muted everybody. */
    headset: false,
    timerStr: '00:00:00',
  };
}
