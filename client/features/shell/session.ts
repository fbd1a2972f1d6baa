// How a session starts in a window and how it ends: the data start-up, the user's own logout and the two
// logouts forced by the server.
import { ElMessageBox } from 'element-plus';
import 'element-plus/es/components/message-box/style/css';
import { store } from '@/store';
import { timeFormat } from '@/core/view/time';
import { loginWin } from '@/features/windows/helpers';
import { connectSocket, stopConnect } from './push';
import { initUserDatabase } from './database';
import { forgetSession } from './forget-session';
import type { InboundRecord } from '@/core/protocol/inbound-record';
import { getOfflines, handleInbound, loadMessaging, updateReply } from '@/app/messaging';
import { logOut } from '@/features/login/session-requests';
import { isInDesktopHost } from '@/features/host';

let started = false;

/**
 * Opens the user's store, then shows the conversation list, starts the push connection and fetches the offline
 * list; once a page.
 * Last it asks for the desktop notification permission, so the question comes up at start rather than with
 * the first message.
 */
export async function dataStartup(): Promise<void> {
  const user = store.state.user.user;
  if (!user || started) return;
  started = true;
  // The dispatcher's code is fetched while the store opens, and the list is shown as the store has it before the
  // push connection starts: in a new window of the host every step is one more wait before the list.
  const messaging = loadMessaging();
  await initUserDatabase(user.id);
  await messaging;
  await updateReply();
  await startPush();
  await getOfflines();
  // A browser page asks only when the user turns notifications on (a question out of nowhere is refused there).
  if (isInDesktopHost()) await (await import('@/features/alerts/notify')).ensureNotificationPermission();
}

/**
 * Starts the push connection with the dispatcher behind it. Every accepted bind (the first one and each after a
 * reconnection) fetches the offline list again: records pushed before the bind landed wait there, and the ones
 * already handled are skipped by their server id.
 */
export async function startPush(): Promise<void> {
  await loadMessaging();
  await connectSocket({
    // The dispatcher acknowledges and routes every record, the login-ending notices included.
    onMessage: (record) => handleInbound(record),
    onBound: () => void getOfflines().catch((e) => console.warn('离线消息获取失败', e)),
  });
}

/** Stops the push connection, forgets the session and opens the login window. */
export async function endSession(openLogin = true): Promise<void> {
  stopConnect();
  await forgetSession(store);
  if (openLogin) loginWin();
}

/** The user's own logout. When the server cannot be reached the user stays logged in (and the push stays off). */
export async function logoutByUser(): Promise<void> {
  stopConnect();
  await logOut(store);
  loginWin();
}

const dialogOptions = {
  title: '登录提示',
  confirmButtonText: '确定',
  showClose: false,
  closeOnClickModal: false,
  closeOnPressEscape: false,
  customClass: 'ovix-forced-logout',
};

export function loggedInElsewhereText(record: InboundRecord): string {
  return (
    '您的账号' + timeFormat(record.timestamp ?? record.createTime, 'yyyy-mm-dd hh:MM:ss') + '在另外一台设备' + (record.content ?? '') +
    '上登陆了，如果不是你本人操作，您的密码已经泄露，请及时修改密码'
  );
}

export const ACCOUNT_DISABLED_TEXT = '您的账号您的账号已被系统禁用，将会退出登录，具体原因请联系管理员！';

/** Push action "999": the account logged in on another device. */
export async function onLoggedInElsewhere(record: InboundRecord): Promise<void> {
  await ElMessageBox.alert(loggedInElsewhereText(record), dialogOptions).catch(() => undefined);
  await endSession();
}

/** Push action "998": the account was disabled. The session ends now; the login window opens after the dialog. */
export async function onAccountDisabled(): Promise<void> {
  await endSession(false);
  await ElMessageBox.alert(ACCOUNT_DISABLED_TEXT, dialogOptions).catch(() => undefined);
  await endSession();
}
