import { beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({
  login: vi.fn(),
  logout: vi.fn(),
  getInfo: vi.fn(),
  getDataSecond: vi.fn(),
  getUserInfo: vi.fn(),
  getCode: vi.fn(),
  sendCode: vi.fn(),
  fetchRegister: vi.fn(),
}));
const db = vi.hoisted(() => ({
  initUserDatabase: vi.fn(),
  closeUserDatabase: vi.fn(),
  emptyMembers: vi.fn(),
  initInsertData: vi.fn(),
}));
const windows = vi.hoisted(() => ({ mainWin: vi.fn() }));
const session = vi.hoisted(() => ({ startPush: vi.fn() }));
const upload = vi.hoisted(() => ({ uploadFile: vi.fn() }));
vi.mock('./api', () => api);
vi.mock('@/features/shell/database', () => db);
vi.mock('@/features/windows/helpers', () => windows);
vi.mock('@/features/shell/session', () => session);
// The window's messaging is the app's; the login flow only asks it to refresh.
vi.mock('@/app/messaging', () => ({ updateReply: vi.fn(async () => undefined), getOfflines: vi.fn(async () => undefined) }));
vi.mock('@/features/rest/upload', () => upload);

import { store } from '@/store';
import { checkTel, loginFormError } from './checks';
import { passwordLogin, handedOverLogin } from './login-flow';
import { readRemembered, rememberLogin, REMEMBER_KEY, passwordDigest } from './remember';
import { register, requestCode } from './register';

const alice = { id: 7, name: 'Alice' };
const DIGEST = passwordDigest('ovix1234');

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  store.commit('user/CLEAR_STATE');
  for (const f of Object.values(db)) f.mockResolvedValue(undefined);
  api.login.mockResolvedValue({ code: 200, token: 'T', data: alice });
  api.getInfo.mockResolvedValue({ code: 200, data: { friendList: [] } });
  api.getDataSecond.mockResolvedValue({ code: 200, data: {} });
});

describe('phone and form checks', () => {
  it.each([
    ['13800000001', true],
    ['12800000001', false],
    ['1380000000', false],
    ['138000000012', false],
    ['', false],
    ['1380000000a', false],
  ])('%s → %s', (phone, ok) => expect(checkTel(phone)).toBe(ok));

  it.each([
    ['', 'x', '手机号不能为空'],
    ['12800000001', 'x', '手机号格式不正确'],
    ['13800000001', '', '密码不能为空'],
    ['13800000001', 'x', null],
  ])('login form %s/%s', (phone, password, complaint) => expect(loginFormError(phone, password)).toBe(complaint));
});

describe('remembered login', () => {
  it('in a browser keeps the phone alone: neither the password nor its digest, which logs in as well', async () => {
    await rememberLogin('13800000001', DIGEST);
    const stored = atob(localStorage.getItem(REMEMBER_KEY)!);
    expect(stored).not.toContain('ovix1234');
    expect(stored).not.toContain(DIGEST);
    expect(await readRemembered()).toEqual({ telephone: '13800000001', password: '' });
  });

  it('deletes a value that does not decode', async () => {
    localStorage.setItem(REMEMBER_KEY, '%%not base64%%');
    expect(await readRemembered()).toBeNull();
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
  });

  it.each([['a clear password', 'ovix1234'], ['a digest', DIGEST]])('drops %s an older version kept', async (_, secret) => {
    localStorage.setItem(REMEMBER_KEY, btoa(encodeURIComponent(JSON.stringify({ telephone: '1', password: secret }))));
    expect(await readRemembered()).toEqual({ telephone: '1', password: '' });
    expect(atob(localStorage.getItem(REMEMBER_KEY)!)).not.toContain(secret);
  });
});

describe('password login', () => {
  const form = { telephone: '13800000001', digest: DIGEST, remember: true };

  it('loads the snapshot, starts the push, asks for the main window and sets the first-load marker', async () => {
    const closeOverlay = vi.fn();
    await passwordLogin(form, closeOverlay);
    expect(api.login).toHaveBeenCalledWith('13800000001', DIGEST);
    expect(db.initUserDatabase).toHaveBeenCalledWith(7);
    expect(db.emptyMembers).toHaveBeenCalled();
    expect(db.initInsertData).toHaveBeenCalledWith({ code: 200, data: { friendList: [] } }, { code: 200, data: {} });
    expect(session.startPush).toHaveBeenCalled();
    expect(windows.mainWin).toHaveBeenCalled();
    expect(closeOverlay).toHaveBeenCalled();
    expect(localStorage.getItem('7_WEB')).toBe('true');
    expect(await readRemembered()).toEqual({ telephone: '13800000001', password: '' });
    expect(store.getters.isLogin).toBe(true);
  });

  it('inside the host hands over to the main window, which starts the push and the fetches itself', async () => {
    (window as any).__OVIX_DESKTOP__ = true;
    try {
      let shown: () => void = () => undefined;
      windows.mainWin.mockReturnValue(new Promise<void>((resolve) => (shown = resolve)));
      const closeOverlay = vi.fn();
      const done = passwordLogin(form, closeOverlay);
      await vi.waitFor(() => expect(windows.mainWin).toHaveBeenCalled());
      expect(db.initInsertData).toHaveBeenCalled();
      // The overlay stays until the main window is on the screen, so the form cannot be sent twice.
      expect(closeOverlay).not.toHaveBeenCalled();
      shown();
      await done;
      expect(closeOverlay).toHaveBeenCalled();
      expect(session.startPush).not.toHaveBeenCalled();
    } finally {
      delete (window as any).__OVIX_DESKTOP__;
      windows.mainWin.mockReset();
    }
  });

  it('a 403 answer reads "密码错误" and keeps no session', async () => {
    api.login.mockResolvedValue({ code: 403, message: 'forbidden' });
    await expect(passwordLogin(form, vi.fn())).rejects.toThrow('密码错误');
    expect(store.getters.isLogin).toBe(false);
  });

  it.each([
    ['the first half', () => api.getInfo.mockResolvedValue({ code: 500 }), '验证失败，请重新登录。'],
    ['the second half', () => api.getDataSecond.mockRejectedValue(new Error('timeout of 20000ms exceeded')), 'timeout'],
    ['the second half answer', () => api.getDataSecond.mockResolvedValue({ code: 500, message: '内部错误' }), '内部错误'],
  ])('a failure of %s says what failed and leaves the page usable', async (_, arrange, text) => {
    arrange();
    await expect(passwordLogin(form, vi.fn())).rejects.toThrow(new RegExp('获取账号数据失败：.*' + text));
    expect(store.state.user).toMatchObject({ isLogin: false, token: null, user: null });
    expect(windows.mainWin).not.toHaveBeenCalled();
    expect(session.startPush).not.toHaveBeenCalled();
  });

  it('without the box the remembered login is removed', async () => {
    await rememberLogin('13800000001', DIGEST);
    await passwordLogin({ ...form, remember: false }, vi.fn());
    expect(localStorage.getItem(REMEMBER_KEY)).toBeNull();
  });
});

describe('handed-over login', () => {
  it('loads the snapshot only when this user never had one here', async () => {
    api.getUserInfo.mockResolvedValue({ code: 200, data: alice });
    localStorage.setItem('7_WEB', 'true');
    await handedOverLogin('T', '7', vi.fn());
    expect(db.initInsertData).not.toHaveBeenCalled();
    expect(windows.mainWin).toHaveBeenCalled();
  });

  it('a 403 profile answer reads "获取个人信息失败"', async () => {
    api.getUserInfo.mockResolvedValue({ code: 403 });
    await expect(handedOverLogin('T', '7', vi.fn())).rejects.toThrow('获取个人信息失败');
    expect(store.getters.token).toBeNull();
  });
});

describe('registration', () => {
  const form = { name: 'Neo', telephone: '13900000009', password: 'secret', code: '123456' };

  it('asks the server for a code and has it sent, and lets the wait start on a refused answer too', async () => {
    api.getCode.mockResolvedValue({ code: 200, data: '4321' });
    await expect(requestCode('Neo', '13900000009')).resolves.toBeNull();
    expect(api.sendCode).toHaveBeenCalledWith('13900000009', '4321');
    api.getCode.mockResolvedValue({ code: 500, message: 'busy' });
    await expect(requestCode('Neo', '13900000009')).resolves.toBeNull();
    await expect(requestCode(' ', '13900000009')).resolves.toBe('昵称不能为空！');
  });

  it('sends the digest and uploads the avatar under the new id with the new token', async () => {
    api.fetchRegister.mockResolvedValue({ code: 200, token: 'NEW', data: { id: 42 } });
    upload.uploadFile.mockResolvedValue({ code: 200 });
    const outcome = await register(form, new Blob(['png'], { type: 'image/png' }));
    expect(outcome).toEqual({ ok: true, avatarUploaded: true });
    expect(api.fetchRegister).toHaveBeenCalledWith({ ...form, password: passwordDigest('secret') });
    expect(upload.uploadFile).toHaveBeenCalledWith('ovix-user-icon', expect.any(File), '42', 'NEW');
  });

  it.each([
    [{ ...form, code: '' }, () => undefined, '验证码不能为空！'],
    [form, () => api.fetchRegister.mockResolvedValue({ code: 400, message: '验证码错误' }), '验证码错误'],
    [form, () => api.fetchRegister.mockRejectedValue(new Error('Network Error')), 'Network Error'],
  ])('a refused registration gives its message back', async (f, arrange, message) => {
    arrange();
    await expect(register(f, null)).resolves.toEqual({ ok: false, message });
  });
});
