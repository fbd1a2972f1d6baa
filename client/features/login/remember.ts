// Remembered login ("记住账号密码"). Only the phone and the MD5 digest that the login request sends are kept,
// never the typed password: the digest is all a later login needs. Value: Base64 of the URI-encoded JSON.
import md5 from 'blueimp-md5';
import { Storage } from '@/features/shell/storage';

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

export function readRemembered(): RememberedLogin | null {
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

export function rememberLogin(telephone: string, digest: string): void {
  Storage.set(REMEMBER_KEY, encode({ telephone, password: digest }));
}

export function forgetLogin(): void {
  Storage.del(REMEMBER_KEY);
}
