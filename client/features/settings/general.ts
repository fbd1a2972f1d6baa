// The switches of "通用" that do more than flip a stored value: system notices muted here and on the server,
// desktop notifications that need the system's permission, and forgetting the remembered close action.
import { DisturbService, ReplyService } from '@/core/db';
import { deleteUserDisturb, setUserDisturb } from '@/features/rest/api/contacts';
import { ensureNotificationPermission } from '@/features/alerts/notify';
import { setNotificationsEnabled } from '@/features/alerts/settings';
import { CLOSE_ACTION_KEY } from '@/features/windows/close-flow';
import { Storage } from '@/features/shell/storage';
import { bus } from '@/features/shell/bus';
import { updateReply } from '@/app/messaging';

export const PERMISSION_REFUSED_TEXT = '未获得系统通知权限，请在系统设置中允许通知';
export const CLOSE_RESET_TEXT = '已恢复关闭确认提示';

const SYSTEM_NOTICES = { targetId: 0, type: 3 };

/** "系统消息提醒" is on while no do-not-disturb entry of the system notices exists. */
export async function systemNoticesOn(): Promise<boolean> {
  return (await DisturbService.getTotals({ type: 3 })) === 0;
}

/** Here at once, then the server; the server's answer changes nothing here. */
export async function setSystemNotices(on: boolean): Promise<void> {
  await DisturbService.delDataByIds({ type: 3 });
  if (!on) await DisturbService.insert([SYSTEM_NOTICES]);
  await ReplyService.editDatas({ type: 'system' }, { disturb: on ? 0 : 1 });
  await (on ? deleteUserDisturb(SYSTEM_NOTICES) : setUserDisturb(SYSTEM_NOTICES)).catch(() => undefined);
  await updateReply();
}

/**
 * "桌面消息通知": switching on asks for the system's permission and stays off when it is refused. Answers the value
 * the switch ends with and the text to show, if any.
 */
export async function setDesktopNotifications(
  on: boolean,
  askPermission: () => Promise<boolean> = ensureNotificationPermission,
): Promise<{ value: boolean; error?: string }> {
  if (on && !(await askPermission())) {
    setNotificationsEnabled(false);
    bus.emit('notification-setting', false);
    return { value: false, error: PERMISSION_REFUSED_TEXT };
  }
  setNotificationsEnabled(on);
  bus.emit('notification-setting', on);
  return { value: on };
}

/** "恢复关闭确认": the next close asks again. */
export function restoreCloseConfirmation(): void {
  Storage.del(CLOSE_ACTION_KEY);
}
