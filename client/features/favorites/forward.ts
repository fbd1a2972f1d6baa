// Sending something kept outside a chat (a favorite, a service-account card) to chosen conversations, through
// the same forwarding as a chat message, with the same toasts.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { forwardMessage, type ForwardSource, type ForwardTarget } from '@/core/send/forward';
import { chatPorts } from '@/features/chat/chat-ports';
import { store } from '@/store';

export async function forwardTo(source: ForwardSource, targets: ForwardTarget[]): Promise<boolean> {
  const user = store.state.user.user;
  if (!user) return false;
  const me = { id: Number(user.id), name: String(user.name ?? '') };
  // Each copy is announced to an open chat by the landing path itself.
  const result = await forwardMessage(chatPorts(), me, source, targets, () => undefined);
  if (result.skipped.length) ElMessage.warning(`已跳过已移出或删除的会话：${result.skipped.map((t) => t.name || t.id).join('、')}`);
  if (result.error) ElMessage.error(result.error);
  else if (result.ok) ElMessage.success('转发成功');
  return result.ok;
}
