// What happens between a successful login answer and the main window: open the user's store, load the account
// snapshot, start the push connection and hand over to the main window. A failure at any step leaves the page
// usable again: the half-made session is dropped and the caller shows what failed.
import { store } from '@/store';
import { Storage } from '@/features/shell/storage';
import { emptyMembers, initInsertData, initUserDatabase } from '@/features/shell/database';
import { startPush } from '@/features/shell/session';
import { forgetSession } from '@/features/shell/forget-session';
import { mainWin } from '@/features/windows/helpers';
import { isInDesktopHost } from '@/features/host';
import { getDataSecond, type Envelope, type UserRecord } from './api';
import { forgetLogin, rememberLogin } from './remember';
import { getOfflines, updateReply } from '@/app/messaging';
import { adoptSession, checkSession, logIn } from './session-requests';

/** A step failed; `message` is what the page shows. */
export class LoginError extends Error {}

const firstLoadKey = (uid: number | string) => `${uid}_WEB`;

/** The text the page shows for a rejected login call. */
function loginFailureText(reason: unknown, forbiddenText: string): string {
  if (reason && typeof reason === 'object' && 'code' in reason) {
    const answer = reason as Envelope;
    return answer.code === 403 ? forbiddenText : answer.message || '登录失败';
  }
  if (reason instanceof Error && reason.message) return reason.message;
  return '登录失败';
}

async function fetchAccountData(): Promise<[Envelope, Envelope]> {
  let first: Envelope;
  try {
    first = await checkSession();
  } catch (e) {
    throw new LoginError('获取账号数据失败：' + (e instanceof Error ? e.message : String(e)));
  }
  let second: Envelope;
  try {
    second = await getDataSecond();
  } catch (e) {
    throw new LoginError('获取账号数据失败：' + (e instanceof Error ? e.message : String(e)));
  }
  if (!second || second.code !== 200) {
    throw new LoginError('获取账号数据失败：' + (second?.message || '服务器未返回数据'));
  }
  return [first, second];
}

async function loadSnapshot(uid: number | string, first: Envelope, second: Envelope): Promise<void> {
  try {
    await emptyMembers();
    await initInsertData(first, second);
  } catch (e) {
    throw new LoginError('本地数据写入失败：' + (e instanceof Error ? e.message : String(e)));
  }
  Storage.set(firstLoadKey(uid), 'true');
}

async function abandonSession(e: unknown): Promise<never> {
  await forgetSession(store).catch(() => undefined);
  throw e instanceof LoginError ? e : new LoginError('登录失败：' + (e instanceof Error ? e.message : String(e)));
}

/** `closeOverlay` runs just after the main window is asked for, before the offline fetch. */
export async function passwordLogin(
  form: { telephone: string; digest: string; remember: boolean },
  closeOverlay: () => void,
): Promise<void> {
  let user: UserRecord;
  try {
    user = await logIn(store, { telephone: form.telephone, password: form.digest });
  } catch (reason) {
    throw new LoginError(loginFailureText(reason, '密码错误'));
  }
  try {
    store.commit('user/SET_ISLOGIN', true);
    await initUserDatabase(user.id);
    // Not waited for: a keyring that asks the user to unlock it must not hold up the login.
    if (form.remember) void rememberLogin(form.telephone.trim(), form.digest);
    else void forgetLogin();
    const [first, second] = await fetchAccountData();
    await loadSnapshot(user.id, first, second);
  } catch (e) {
    await abandonSession(e);
  }
  await enterMainWindow(closeOverlay);
}

/** The handed-over login: a token obtained elsewhere and the user id it belongs to. */
export async function handedOverLogin(token: string, uid: string, closeOverlay: () => void): Promise<void> {
  let user: UserRecord;
  try {
    user = await adoptSession(store, { token, uid });
  } catch (reason) {
    await forgetSession(store).catch(() => undefined);
    throw new LoginError(loginFailureText(reason, '获取个人信息失败'));
  }
  try {
    await initUserDatabase(user.id);
    const [first, second] = await fetchAccountData();
    if (Storage.get(firstLoadKey(user.id)) === null) {
      void loadSnapshot(user.id, first, second).catch((e) => console.error('首次数据载入失败', e));
    }
  } catch (e) {
    await abandonSession(e);
  }
  await enterMainWindow(closeOverlay);
}

async function enterMainWindow(closeOverlay: () => void): Promise<void> {
  if (isInDesktopHost()) {
    // The main window is a page of its own that starts the push, the list and the offline fetch itself (from the
    // session in its URL). Doing them here as well only slowed it down: this window closes as soon as the main one
    // is on the screen. Until then the overlay stays, so the form cannot be sent twice.
    await mainWin();
    closeOverlay();
    return;
  }
  await startPush();
  void updateReply();
  mainWin();
  closeOverlay();
  void getOfflines();
}
