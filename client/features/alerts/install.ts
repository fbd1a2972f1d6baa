// Window-wide alert hooks of the root view: the tray's notification switch, the launcher badge and the clicked
// desktop notification.
import { watch } from 'vue';
import { currentLabel, isInDesktopHost, listen, windows } from '@/features/host';
import { appBadgeFor } from '@/core/conversations/membership';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { setNotificationsEnabled } from './settings';
import { openNotifiedConversation } from './notification-open';

/** The tray's "消息通知" switch becomes the desktop-notification setting of every window. */
function followTraySwitch(): void {
  listen<boolean>('notification-setting', ({ payload }) => {
    const value = payload !== false;
    setNotificationsEnabled(value);
    bus.emit('notification-setting', value);
  });
}

/**
 * The launcher badge, set by the window "main" only: unread messages of unmuted conversations plus unread
 * friend requests, the same count as the tabs (one definition, recomputed whenever either tab count changes).
 */
function followLauncherBadge(): void {
  let last: number | null | undefined;
  const apply = (count: number) => {
    const badge = appBadgeFor(currentLabel() ?? '', Boolean(store.state.user.isLogin), count);
    if (badge === last) return;
    last = badge;
    windows.setBadgeCount(badge).catch(() => console.warn('Dock 角标更新失败'));
  };
  watch(
    () => [store.state.user.chatNumber, store.state.user.bookNumber, store.state.user.isLogin] as const,
    ([chat, book]) => apply(Number(chat) + Number(book)),
  );
  bus.on('setAppBadge', (n) => apply(Number(n) || 0));
}

/** A clicked desktop notification: the host has brought this (main) window forward; open the conversation. */
function followNotificationClicks(): void {
  listen<unknown>('notification-open', ({ payload }) => void openNotifiedConversation(payload));
}

export function installAlerts(): void {
  if (!isInDesktopHost()) return;
  followTraySwitch();
  followLauncherBadge();
  followNotificationClicks();
}
