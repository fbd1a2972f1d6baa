// Remembered login ("记住账号密码"). Only the phone and the MD5 digest that the login request sends are kept,
// never the typed password: the digest is all a later login needs. The digest logs in as well as the password
// does, so it is kept only where secrets belong: inside the desktop host in the system keyring through the host's
// commands. A browser has no such place for us; there local storage keeps the phone alone (Base64 of the
// URI-encoded JSON, with an empty password), and the form lets the browser's own password manager offer the rest.
import md5 from 'blueimp-md5';
import { Storage } from '@/features/shell/storage';
import { isInDesktopHost } from '@/features/host/bridge';
import { clearLoginCredentials, loadLoginCredentials, saveLoginCredentials } from '@/features/host/commands';

export const REMEMBER_KEY = 'ovix_login_remember';

interface RememberedLogin {
  telephone: string;
  /** Lower-case hexadecimal MD5 of the password; empty when only the phone is remembered. */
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

/** The phone kept in local storage. A password or digest an older version kept there is dropped on sight. */
function readStored(): RememberedLogin | null {
  const stored = Storage.get(REMEMBER_KEY);
  if (stored === null) return null;
  try {
    const value = JSON.parse(decodeURIComponent(atob(stored))) as Partial<RememberedLogin>;
    if (!value || typeof value.telephone !== 'string' || typeof value.password !== 'string') throw new Error('shape');
    const phoneOnly = { telephone: value.telephone, password: '' };
    if (value.password !== '') Storage.set(REMEMBER_KEY, encode(phoneOnly));
    return phoneOnly;
  } catch {
    Storage.del(REMEMBER_KEY);
    return null;
  }
}

// Set once the host's keyring has refused or not answered: the password cannot be remembered on this system.
let keyringMissing = false;

/** True inside the host once its keyring has failed; the login page says so and keeps the phone alone. */
export function passwordCannotBeRemembered(): boolean {
  return isInDesktopHost() && keyringMissing;
}

function keyringFailed(e: unknown): void {
  keyringMissing = true;
  console.warn('记住密码失败', e instanceof Error ? e.message : e);
}

/** The remembered login, or null; from the keyring inside the host, else the phone alone. */
export async function readRemembered(): Promise<RememberedLogin | null> {
  if (!isInDesktopHost()) return readStored();
  try {
    const kept = await loadLoginCredentials();
    keyringMissing = false;
    if (kept && DIGEST.test(kept.digest)) return { telephone: kept.phone, password: kept.digest };
  } catch (e) {
    keyringFailed(e);
  }
  return readStored();
}

/** Never fails: when the keyring refuses, only the phone is remembered. */
export async function rememberLogin(telephone: string, digest: string): Promise<void> {
  if (!isInDesktopHost()) {
    Storage.set(REMEMBER_KEY, encode({ telephone, password: '' }));
    return;
  }
  try {
    await saveLoginCredentials({ phone: telephone, digest });
    keyringMissing = false;
    // The keyring holds it all; local storage keeps nothing.
    Storage.del(REMEMBER_KEY);
  } catch (e) {
    keyringFailed(e);
    // No keyring: the phone alone, which is no secret, as in a browser.
    Storage.set(REMEMBER_KEY, encode({ telephone, password: '' }));
  }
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
