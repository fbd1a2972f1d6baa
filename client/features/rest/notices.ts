// The two pieces of UI the request layer shows itself: the error toast and the session-expired confirmation.
// Kept apart so the request logic can be exercised without a page and the widgets load on demand.
import { ElMessage, ElMessageBox } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import 'element-plus/es/components/message-box/style/css';

export interface RequestNotices {
  /** Shows a short error toast. */
  error(text: string, durationMs: number): void;
  /** Asks whether to log in again; resolves true on confirm, false on cancel or dismissal. */
  confirmSessionExpired(): Promise<boolean>;
}

export const elementNotices: RequestNotices = {
  error(text, durationMs) {
    ElMessage({ type: 'error', message: text, duration: durationMs });
  },
  async confirmSessionExpired() {
    try {
      await ElMessageBox.confirm('您已退出登录，可以取消以停留在此页面，或重新登录', '退出登录', {
        type: 'warning',
        confirmButtonText: '重新登录',
        cancelButtonText: '取消',
      });
      return true;
    } catch {
      return false;
    }
  },
};
