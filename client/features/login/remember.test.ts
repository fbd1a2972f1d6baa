// The remembered login inside the desktop host: the system keyring through the host's commands, over a fake bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { forgetLogin, passwordCannotBeRemembered, passwordDigest, readRemembered, rememberLogin, REMEMBER_KEY } from './remember';

type W = Record<string, unknown>;
const w = window as unknown as W;
const DIGEST = passwordDigest('ovix1234');
const PHONE = '13800000001';

// A keyring in memory behind the bridge; `failing` makes every command reject as the host does without one.
function fakeHost() {
  const host = { keyring: null as { phone: string; digest: string } | null, failing: false, calls: [] as string[] };
  const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
    host.calls.push(name);
    if (host.failing) throw '保存登录信息失败：The name org.freedesktop.secrets was not provided';
    if (name === 'save_login_credentials') host.keyring = { phone: String(args!.phone), digest: String(args!.digest) };
    else if (name === 'clear_login_credentials') host.keyring = null;
    else if (name === 'load_login_credentials') return host.keyring;
    return null;
  });
  w.__OVIX_BRIDGE__ = { label: 'login', invoke };
  return host;
}

function storeLocally(telephone: string, password: string) {
  localStorage.setItem(REMEMBER_KEY, btoa(encodeURIComponent(JSON.stringify({ telephone, password }))));
}

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  localStorage.clear();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  delete w.__OVIX_BRIDGE__;
  warn.mockRestore();
});

describe('remembered login inside the host', () => {
  it('keeps phone and digest in the keyring only, and forgetting clears it', async () => {
    const host = fakeHost();
    storeLocally(PHONE, DIGEST); // left by an earlier version of the host
    await rememberLogin(PHONE, DIGEST);
    expect(host.keyring).toEqual({ phone: PHONE, digest: DIGEST });
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
    expect(await readRemembered()).toEqual({ telephone: PHONE, password: DIGEST });

    await forgetLogin();
    expect(host.keyring).toBeNull();
    expect(await readRemembered()).toBeNull();
    expect(warn).not.toHaveBeenCalled();
  });

  it('a digest an earlier version left in local storage is dropped there; only its phone is offered', async () => {
    fakeHost();
    storeLocally('13900000002', DIGEST);
    expect(await readRemembered()).toEqual({ telephone: '13900000002', password: '' });
    expect(atob(localStorage.getItem(REMEMBER_KEY)!)).not.toContain(DIGEST);
  });

  it('without a working keyring only the phone is remembered, no digest is kept, and the page can say so', async () => {
    const host = fakeHost();
    host.failing = true;
    storeLocally(PHONE, DIGEST);
    await expect(rememberLogin(PHONE, DIGEST)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('记住密码失败', expect.stringContaining('保存登录信息失败：'));
    expect(atob(localStorage.getItem(REMEMBER_KEY)!)).not.toContain(DIGEST);
    expect(await readRemembered()).toEqual({ telephone: PHONE, password: '' });
    expect(passwordCannotBeRemembered()).toBe(true);
    await expect(forgetLogin()).resolves.toBeUndefined();
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
    expect(host.calls).toEqual(['save_login_credentials', 'load_login_credentials', 'clear_login_credentials']);

    // A keyring that answers again is trusted again.
    host.failing = false;
    await rememberLogin(PHONE, DIGEST);
    expect(passwordCannotBeRemembered()).toBe(false);
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
  });
});
