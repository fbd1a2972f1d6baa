// Starting an outgoing call from a chat, a contact card or a call record, and a group call from a group chat.
// Kept light (no call machinery), as the message bubbles import it; the call itself refuses to start while
// another one is open.
import { ElMessage } from 'element-plus';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';

export function startCall(rtcType: 'voice' | 'video', userId: number): void {
  if (store.state.user.onLine) {
    ElMessage.error('当前正在通话中');
    return;
  }
  bus.emit('callRtcBus', { rtcType, userId });
}

/** The group call buttons of a group chat: the member picker, then the call. */
export function startGroupCall(type: 'groupRtcVoice' | 'groupRtcVideo', groupId: number): void {
  if (store.state.user.onLine) {
    ElMessage.error('当前正在通话中');
    return;
  }
  bus.emit('callRtcBus', { rtcType: 'groupRtc', type, userId: groupId });
}
