// The signalling requests of group calls. The call flow never waits for their answers: a failed request
// shows the REST client's own message.
import { request } from '@/features/rest/request';
import type { MemberMap } from '@/core/calls';

const FORM = { 'Content-Type': 'application/x-www-form-urlencoded' };
const form = (path: string, data: Record<string, unknown>) => request({ url: `/webrtc/group/${path}`, method: 'post', data, headers: FORM });
const json = (path: string, data: Record<string, unknown>) => request({ url: `/webrtc/group/${path}`, method: 'post', data });

/** `groupId` names the group a call was started from, so the server invites only its members (0: contacts). */
export const groupVoice = (member: MemberMap, tag: string, groupId: number) => json('voice', { member, tag, groupId });
export const groupVideo = (member: MemberMap, tag: string, groupId: number) => json('video', { member, tag, groupId });
export const groupAccept = (video: 0 | 1, tag: string) => json('accept', { audio: 1, video, tag });
export const groupReject = (tag: string) => form('reject', { tag });
export const groupBusy = (tag: string) => form('busy', { tag });
export const groupCancel = (tag: string) => form('cancel', { tag });
export const groupQuit = (tag: string) => form('quit', { tag });
export const groupFinish = (tag: string) => form('finish', { tag });
export const groupAdd = (member: MemberMap, newMember: MemberMap, type: string, tag: string) => json('add', { member, newMember, type, tag });
export const groupRecall = (tag: string, member: MemberMap, type: string, uid: number) => json('recall', { tag, member, type, uid });
export const cameraSwitch = (tag: string, value: boolean) => form('camera/switch', { tag, value });
export const voiceSwitch = (tag: string, value: boolean) => form('microphone/switch', { tag, value });
export const voiceDisable = (tag: string) => form('microphone/disable', { tag });
export const voiceResume = (tag: string) => form('microphone/resume', { tag });
export const transmitOffer = (uid: number, description: string, video: 0 | 1, tag: string) => json('transmit/offer', { uid, description, video, audio: 1, tag });
export const transmitAnswer = (uid: number, description: string, audio: number, video: number, tag: string) =>
  json('transmit/answer', { description, audio, tag, uid, video });
export const transmitIce = (uid: number, tag: string, candidate: RTCIceCandidateInit) => json('transmit/ice', { uid, tag, content: JSON.stringify(candidate) });
