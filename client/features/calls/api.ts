// The signalling requests of one-to-one calls. The call flow never waits for their answers: a failed request
// shows the REST client's own message, and the peer's side ends the call by its own rules.
import { request } from '@/features/rest/request';

const FORM = { 'Content-Type': 'application/x-www-form-urlencoded' };
const form = (url: string, data: Record<string, unknown>) => request({ url, method: 'post', data, headers: FORM });
const json = (url: string, data: Record<string, unknown>) => request({ url, method: 'post', data });

export const callVoice = (targetId: number) => form('/webrtc/voice', { targetId, audio: true });
export const callVideo = (targetId: number) => form('/webrtc/video', { targetId, audio: true, video: true });
export const acceptCall = (targetId: number) => form('/webrtc/accept', { targetId, audio: true, video: true });
export const rejectCall = (targetId: number) => form('/webrtc/reject', { targetId });
export const busyCall = (targetId: number) => form('/webrtc/busy', { targetId });
export const cancelCall = (targetId: number, type: 0 | 1) => form('/webrtc/cancel', { targetId, type });
export const hangup = (targetId: number) => form('/webrtc/hangup', { targetId });
export const transmitoffer = (uid: number, content: string) => json('/webrtc/transmit/offer', { uid, content });
export const transmitanswer = (uid: number, content: string) => json('/webrtc/transmit/answer', { uid, content });
export const transmitice = (uid: number, candidate: object) => json('/webrtc/transmit/ice', { uid, content: JSON.stringify(candidate) });
