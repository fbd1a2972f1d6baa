// The two small layers of the contact views: the friend request ("添加朋友") and the remark name ("备注").
// Each stays open while its answer is refused, so nothing typed is lost.
import { ElMessageBox } from 'element-plus';
import 'element-plus/es/components/message-box/style/css';
import { requestGreeting, saveRemark, sendRequest } from './actions';

const REQUEST_NOTE = '你需要发送验证请求，对方通过你才能添加其为朋友';

/** "添加朋友": true once the request was sent. */
export async function requestLayer(uid: number, successText?: string): Promise<boolean> {
  let sent = false;
  await ElMessageBox.prompt(REQUEST_NOTE, '添加朋友', {
    inputType: 'textarea',
    inputValue: requestGreeting(),
    inputPlaceholder: '输入好友申请理由',
    confirmButtonText: '确定',
    cancelButtonText: '取消',
    customClass: 'ovix-request-layer',
    beforeClose: async (action, instance, done) => {
      if (action !== 'confirm') return done();
      instance.confirmButtonLoading = true;
      try {
        sent = await sendRequest(uid, String(instance.inputValue ?? ''), successText);
      } catch {
        sent = false; // the request layer has shown why
      } finally {
        instance.confirmButtonLoading = false;
      }
      if (sent) done();
    },
  }).catch(() => undefined);
  return sent;
}

/** "备注" with its pre-filled text; resolves with the text confirmed, or null when cancelled. */
export async function remarkText(initial: string): Promise<string | null> {
  try {
    const { value } = await ElMessageBox.prompt('', '备注', {
      inputValue: initial,
      confirmButtonText: '确定',
      cancelButtonText: '取消',
      customClass: 'ovix-remark-layer',
    });
    return String(value ?? '');
  } catch {
    return null;
  }
}

/** "备注" on a profile: saved on the server, then here; true when saved. */
export async function remarkLayer(uid: number, initial: string): Promise<boolean> {
  const text = await remarkText(initial);
  if (text === null) return false;
  return saveRemark(uid, text).catch(() => false);
}
