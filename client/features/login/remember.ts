// Remembered login ("记住账号密码"). Only the phone and the MD5 digest that the login request sends are kept,
// never the typed password: the digest is all a later login needs. Inside the desktop host they live in the
// system keyring through the host's commands; in a browser in local storage as Base64 of the URI-encoded JSON.
import md5 from 'blueimp-md5';
import { Storage } from '@/features/shell/storage';
import { isInDesktopHost } from '@/features/host/bridge';
import { clearLoginCredentials, loadLoginCredentials, saveLoginCredentials } from '@/features/host/commands';

export const REMEMBER_KEY = 'ovix_login_remember';

export interface RememberedLogin {
  telephone: string;
  /** Lower-case hexadecimal MD5 of the password. */
  password: string;
}

const DIGEST = /^[0-9a-f]{32}$/;

export function passwordDigest(password: string): string {
  return md5(password);
}

function encode(value: RememberedLogin): string {
  const text = encodeURIComponent(JSON.stringify(value));
  // The URI-encoded text is plain ASCII, so btoa takes it as is.
  return btoa(text);
}

function readStored(): RememberedLogin | null {
  const stored = Storage.get(REMEMBER_KEY);
  if (stored === null) return null;
  try {
    const value = JSON.parse(decodeURIComponent(atob(stored))) as Partial<RememberedLogin>;
    if (!value || typeof value.telephone !== 'string' || typeof value.password !== 'string') throw new Error('shape');
    if (!DIGEST.test(value.password)) {
      // A value kept by an older version holds the typed password: keep only its digest from now on.
      const upgraded = { telephone: value.telephone, password: passwordDigest(value.password) };
      Storage.set(REMEMBER_KEY, encode(upgraded));
      return upgraded;
    }
    return { telephone: value.telephone, password: value.password };
  } catch {
    Storage.del(REMEMBER_KEY);
    return null;
  }
}

function keyringFailed(e: unknown): void {
  console.warn('记住密码失败', e instanceof Error ? e.message : e);
}

/**
 * The remembered login, or null. In the host a value an earlier version left in local storage is still read
 * until the next remembered login moves it into the keyring.
 */
export async function readRemembered(): Promise<RememberedLogin | null> {
  if (!isInDesktopHost()) return readStored();
  try {
    const kept = await loadLoginCredentials();
    if (kept) return { telephone: kept.phone, password: kept.digest };
  } catch (e) {
    keyringFailed(e);
  }
  return readStored();
}

/** Never fails: when the keyring refuses, the login is simply not remembered. */
export async function rememberLogin(telephone: string, digest: string): Promise<void> {
  if (!isInDesktopHost()) {
    Storage.set(REMEMBER_KEY, encode({ telephone, password: digest }));
    return;
  }
  try {
    await saveLoginCredentials({ phone: telephone, digest });
  } catch (e) {
    keyringFailed(e);
  }
  // Inside the host no digest stays in local storage, whether or not the keyring took it.
  Storage.del(REMEMBER_KEY);
}

export async function forgetLogin(): Promise<void> {
  Storage.del(REMEMBER_KEY);
  if (!isInDesktopHost()) return;
  try {
    await clearLoginCredentials();
  } catch (e) {
    console.warn('清除记住的密码失败', e instanceof Error ? e.message : e);
  }
}
