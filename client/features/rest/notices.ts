// The two pieces of UI the request layer shows itself: the error toast and the session-expired confirmation.
// The widgets load on first use, so the request logic stays free of them (and testable without a page).

export interface RequestNotices {
  /** Shows a short error toast. */
  error(text: string, durationMs: number): void;
  /** Asks whether to log in again; resolves true on confirm, false on cancel or dismissal. */
  confirmSessionExpired(): Promise<boolean>;
}

const widgets = () => import('./notice-widgets');

export const elementNotices: RequestNotices = {
  error(text, durationMs) {
    widgets()
      .then(({ ElMessage }) => ElMessage({ type: 'error', message: text, duration: durationMs }))
      .catch((e) => console.warn('提示框加载失败', text, e));
  },
  async confirmSessionExpired() {
    const { ElMessageBox } = await widgets();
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
