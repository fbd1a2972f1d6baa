// Copies text to the system clipboard. The page's clipboard interface first (inside the host the app's own
// windows are allowed it); where it is refused (an unfocused page, an old engine), a hidden text area and the
// copy command.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    /* the fallback below */
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  const focused = document.activeElement as HTMLElement | null;
  area.focus();
  area.select();
  const copied = document.execCommand('copy');
  area.remove();
  focused?.focus?.();
  if (!copied) throw new Error('复制失败');
}

/** Copies and tells the user how it went: "复制成功", or why not. Never fails. */
export async function copyAndTell(text: string): Promise<boolean> {
  try {
    await copyText(text);
    ElMessage.success('复制成功');
    return true;
  } catch (e) {
    console.warn('复制失败', e);
    ElMessage.error('复制失败');
    return false;
  }
}
