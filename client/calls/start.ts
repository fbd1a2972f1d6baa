// Starting an outgoing call from a chat, a contact card or a call record.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { singleCall } from './single/single-call';

export function startCall(rtcType: 'voice' | 'video', userId: number): void {
  if (store.state.user.onLine || singleCall.view.state.phase !== 'idle') {
    ElMessage.error('当前正在通话中');
    return;
  }
  bus.emit('callRtcBus', { rtcType, userId });
}

/** The kind of call a call record bubble places again. */
export const recordCallKind = (type: unknown): 'voice' | 'video' => (type === 'voice' || type === 'voiced' ? 'voice' : 'video');
