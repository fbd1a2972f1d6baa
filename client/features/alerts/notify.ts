// The alert for a new message (`notifyNewMessage`): chime, in-app pop-up card, tray flashing and a desktop
// notification, each when it fits where the window is. Nothing at all for the chat on screen.
import { isInDesktopHost, notifications, setTrayFlash, windows } from '@/features/host';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { notificationsEnabled } from './settings';
import { playMessageSound } from './sound';
import { isCurrentConversation, resolveConversation, type AlertMessage } from './summary';
import { pageInFront, showPageNotification } from './page-notification';
import { openNotifiedConversation } from './notification-open';
import { Action } from '@/core/protocol/codes';

export const POPUP_EVENT = 'new-message-popup';

let permissionReady = false;

/**
 * Whether desktop notifications may be shown; asks once when the answer is not known yet. Outside the host it is
 * the page's own permission (asked for when the user turns notifications on in the settings).
 */
export async function ensureNotificationPermission(): Promise<boolean> {
  if (!isInDesktopHost()) return askPagePermission();
  try {
    const pagePermission = typeof Notification === 'undefined' ? 'default' : Notification.permission;
    const granted =
      pagePermission === 'default' ? (await notifications.permission()) === 'granted' : pagePermission === 'granted';
    if (granted) return (permissionReady = true);
    const answer = typeof Notification === 'undefined' ? 'denied' : await Notification.requestPermission();
    permissionReady = answer === 'granted';
    return permissionReady;
  } catch {
    console.warn('通知权限获取失败');
    return false;
  }
}

async function askPagePermission(): Promise<boolean> {
  if (typeof Notification === 'undefined') return false;
  try {
    const answer = Notification.permission === 'default' ? await Notification.requestPermission() : Notification.permission;
    return answer === 'granted';
  } catch {
    console.warn('通知权限获取失败');
    return false;
  }
}

// A page not in front gets the browser's notification (when allowed), which opens the conversation when clicked.
function notifyFromPage(summary: Awaited<ReturnType<typeof resolveConversation>>): void {
  if (pageInFront() || !notificationsEnabled()) return;
  showPageNotification(summary, {
    Notification: typeof Notification === 'undefined' ? undefined : Notification,
    focus: () => window.focus(),
    open: openNotifiedConversation,
  });
}

async function windowPlace(): Promise<{ focused: boolean; visible: boolean }> {
  if (!isInDesktopHost()) return { focused: false, visible: true };
  const w = await windows.current();
  return { focused: Boolean(w?.focused), visible: Boolean(w?.visible) };
}

/** Returns whether a desktop notification was shown or the window was in front. */
export async function notifyNewMessage(message: AlertMessage): Promise<boolean> {
  if (String(message.action) === Action.OwnChatMessage || isCurrentConversation(message, store.state.user.routePath)) return false;
  try {
    const summary = await resolveConversation(message);
    const inHost = isInDesktopHost();
    const place = await windowPlace();
    void playMessageSound();
    if (!inHost || place.visible) bus.emit(POPUP_EVENT, summary);
    if (!inHost) notifyFromPage(summary);
    if (!inHost || (place.focused && place.visible)) return true;
    await setTrayFlash(true).catch(() => undefined);
    if (!notificationsEnabled()) return false;
    if (!permissionReady) permissionReady = await ensureNotificationPermission();
    if (!permissionReady) return false;
    // The tag leads a click back here: the host raises the main window and hands it over ("notification-open").
    await notifications.show(summary.title, summary.body, summary.tag);
    return true;
  } catch {
    console.warn('消息通知发送失败');
    return false;
  }
}
