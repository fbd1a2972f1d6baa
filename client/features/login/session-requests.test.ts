import { beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({
  login: vi.fn(),
  logout: vi.fn(),
  getInfo: vi.fn(),
  getUserInfo: vi.fn(),
}));
const db = vi.hoisted(() => ({ closeUserDatabase: vi.fn() }));
vi.mock('@/features/login/api', () => api);
vi.mock('@/features/shell/database', () => db);

import { buildStore } from '@/store';
import { adoptSession, checkSession, logIn, logOut } from './session-requests';

beforeEach(() => {
  localStorage.clear();
  vi.clearAllMocks();
  db.closeUserDatabase.mockResolvedValue(undefined);
});

const alice = { id: 7, name: 'Alice' };

describe('session requests', () => {
  it('login keeps the token and the user of a 200 answer and sends the phone trimmed', async () => {
    api.login.mockResolvedValue({ code: 200, token: 'T', data: alice });
    const s = buildStore();
    await expect(logIn(s, { telephone: ' 13800000001 ', password: 'd' })).resolves.toEqual(alice);
    expect(api.login).toHaveBeenCalledWith('13800000001', 'd');
    expect(s.getters.token).toBe('T');
    expect(s.getters.user).toEqual(alice);
  });

  it('login rejects with the envelope of any other code and keeps nothing', async () => {
    const answer = { code: 403, message: 'no' };
    api.login.mockResolvedValue(answer);
    const s = buildStore();
    await expect(logIn(s, { telephone: '1', password: 'd' })).rejects.toBe(answer);
    expect(s.getters.token).toBeNull();
  });

  it('getInfo rejects a non-200 account answer with the session-check text', async () => {
    api.getInfo.mockResolvedValue({ code: 500, message: 'x' });
    await expect(checkSession()).rejects.toThrow('验证失败，请重新登录。');
  });

  it('logout asks the server first and changes nothing when that fails', async () => {
    api.logout.mockRejectedValue(new Error('offline'));
    const s = buildStore();
    s.commit('user/SET_ISLOGIN', true);
    s.commit('user/SET_TOKEN', 'abc');
    await expect(logOut(s)).rejects.toThrow('offline');
    expect(s.getters.isLogin).toBe(true);
    expect(db.closeUserDatabase).not.toHaveBeenCalled();
  });

  it('logout closes the local store and clears the session when the server agrees', async () => {
    api.logout.mockResolvedValue({ code: 200 });
    const s = buildStore();
    s.commit('user/SET_ISLOGIN', true);
    s.commit('user/SET_TOKEN', 'abc');
    await logOut(s);
    expect(db.closeUserDatabase).toHaveBeenCalled();
    expect(s.getters.isLogin).toBe(false);
    expect(localStorage.getItem('token')).toBeNull();
  });

  it('outSetLogin takes the handed-over token and fetches the user with it', async () => {
    const s = buildStore();
    api.getUserInfo.mockImplementation(async () => {
      expect(s.getters.token).toBe('handed');
      return { code: 200, data: alice };
    });
    await expect(adoptSession(s, { token: 'handed', uid: '7' })).resolves.toEqual(alice);
    expect(s.state.user).toMatchObject({ isLogin: true, token: 'handed', user: alice });
  });
});
