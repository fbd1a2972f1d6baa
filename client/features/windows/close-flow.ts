// What the close button of a window does: in a browser, offer to quit; inside the host, follow the remembered
// choice ("ovix_close_action") or ask whether to hide to the tray or to exit.
import { reactive } from 'vue';
import { isInDesktopHost, processControl, windows } from '@/features/host';
import { Storage } from '@/features/shell/storage';
import { bus } from '@/features/shell/bus';
import { stopConnect } from '@/features/shell/push';
import { store } from '@/store';
import { forgetSession } from '@/features/shell/forget-session';
import { logOut } from '@/features/login/session-requests';

export const CLOSE_ACTION_KEY = 'ovix_close_action';
type CloseAction = 'tray' | 'exit';

/** State of the close confirmation; the dialog component renders it. */
export const closeDialog = reactive({ visible: false, remember: false });

/** Asks the browser page whether to quit; set by the dialog host of the page. */
export const browserQuit = reactive({ visible: false });

const HIDE_DELAY_MS = 180;

function rememberedCloseAction(): CloseAction | null {
  const v = Storage.get(CLOSE_ACTION_KEY);
  return v === 'tray' || v === 'exit' ? v : null;
}

export async function closeWindow(): Promise<void> {
  if (!isInDesktopHost()) {
    browserQuit.visible = true;
    return;
  }
  const action = rememberedCloseAction();
  if (action === 'tray') return void windows.hide().catch(() => undefined);
  if (action === 'exit') return quit();
  closeDialog.remember = false;
  closeDialog.visible = true;
  bus.emit('browser-layer', { open: true });
}

export async function chooseCloseAction(action: CloseAction): Promise<void> {
  if (closeDialog.remember) Storage.set(CLOSE_ACTION_KEY, action);
  closeDialog.visible = false;
  bus.emit('browser-layer', { open: false });
  if (action === 'tray') {
    setTimeout(() => windows.hide().catch(() => undefined), HIDE_DELAY_MS);
    return;
  }
  await quit();
}

export function dismissCloseDialog(): void {
  if (!closeDialog.visible) return;
  closeDialog.visible = false;
  bus.emit('browser-layer', { open: false });
}

/** Ends the application: no push connection and no session are left behind, even if the clean-up fails. */
export async function quit(): Promise<void> {
  try {
    stopConnect();
    await forgetSession(store);
  } catch (e) {
    console.warn('退出前清理会话失败', e);
  }
  if (isInDesktopHost()) await processControl.exit(0).catch(() => undefined);
  else window.location.reload();
}

/** The browser page's "退出程序": log out on the server, then start over. */
export async function quitBrowserPage(): Promise<void> {
  browserQuit.visible = false;
  try {
    stopConnect();
    // Nobody to log out on the login pages; asking the server anyway would only earn a session-expired dialog.
    if (store.state.user.isLogin) await logOut(store);
  } catch (e) {
    console.warn('退出登录失败', e);
  }
  window.location.reload();
}
