// The two edit pop-ups of the profile tab ("昵称", "个性签名"). Each stays open while the server refuses, so the typed
// text is not lost.
import { ElMessage, ElMessageBox } from 'element-plus';
import 'element-plus/es/components/message-box/style/css';
import 'element-plus/es/components/message/style/css';
import { editMotto, editName, type EditOutcome } from './profile';

function editLayer(title: string, initial: string, multiline: boolean, save: (text: string) => Promise<EditOutcome>) {
  return ElMessageBox.prompt('', title, {
    inputValue: initial,
    inputType: multiline ? 'textarea' : 'text',
    confirmButtonText: '确定',
    cancelButtonText: '取消',
    customClass: 'ovix-profile-edit',
    beforeClose: async (action, instance, done) => {
      if (action !== 'confirm') return done();
      instance.confirmButtonLoading = true;
      const problem = await save(String(instance.inputValue ?? ''));
      instance.confirmButtonLoading = false;
      if (problem) ElMessage.error(problem);
      else done();
    },
  }).catch(() => undefined);
}

export const nameLayer = (initial: string) => editLayer('昵称', initial, false, (t) => editName(t));
export const mottoLayer = (initial: string) => editLayer('个性签名', initial, true, (t) => editMotto(t));
