import { beforeEach, describe, expect, it, vi } from 'vitest';

const push = vi.hoisted(() => ({ stopConnect: vi.fn(), connectSocket: vi.fn() }));
const windows = vi.hoisted(() => ({ loginWin: vi.fn() }));
const box = vi.hoisted(() => ({ alert: vi.fn() }));
vi.mock('./push', () => push);
vi.mock('@/features/windows/helpers', () => windows);
vi.mock('@/features/login/api', () => ({}));
vi.mock('./database', () => ({ closeUserDatabase: vi.fn().mockResolvedValue(undefined), initUserDatabase: vi.fn() }));
vi.mock('element-plus', () => ({ ElMessageBox: box }));
vi.mock('element-plus/es/components/message-box/style/css', () => ({}));

import { store } from '@/store';
import { ACCOUNT_DISABLED_TEXT, loggedInElsewhereText, onAccountDisabled, onLoggedInElsewhere } from './session';

const record = (action: string) => ({
  id: 1, action, content: 'iPhone', sender: '0', receiver: '7', timestamp: new Date(2024, 0, 2, 3, 4, 5).getTime(),
});

beforeEach(() => {
  vi.clearAllMocks();
  store.commit('user/SET_ISLOGIN', true);
  store.commit('user/SET_TOKEN', 'T');
});

/** Lets the dialog stay open until the test presses "确定". */
function pendingDialog() {
  let press!: () => void;
  box.alert.mockImplementation(() => new Promise<void>((r) => (press = r)));
  return () => press();
}

describe('login-ending notices', () => {
  it('"999" shows who logged in where, and "确定" ends the session and opens the login window', async () => {
    const press = pendingDialog();
    void onLoggedInElsewhere(record('999'));
    expect(box.alert).toHaveBeenCalledWith(
      '您的账号2024-01-02 03:04:05在另外一台设备iPhone上登陆了，如果不是你本人操作，您的密码已经泄露，请及时修改密码',
      expect.objectContaining({ title: '登录提示', confirmButtonText: '确定', showClose: false, closeOnClickModal: false }),
    );
    expect(store.getters.token).toBe('T');
    press();
    await vi.waitFor(() => expect(windows.loginWin).toHaveBeenCalled());
    expect(push.stopConnect).toHaveBeenCalled();
    expect(store.getters.token).toBeNull();
  });

  it('"998" ends the session before its dialog and opens the login window after it', async () => {
    const press = pendingDialog();
    void onAccountDisabled();
    await vi.waitFor(() => expect(box.alert).toHaveBeenCalledWith(ACCOUNT_DISABLED_TEXT, expect.anything()));
    expect(push.stopConnect).toHaveBeenCalled();
    expect(store.getters.token).toBeNull();
    expect(windows.loginWin).not.toHaveBeenCalled();
    press();
    await vi.waitFor(() => expect(windows.loginWin).toHaveBeenCalled());
  });

  it('reads a seconds timestamp and an offline createTime', () => {
    const text = loggedInElsewhereText({ ...record('999'), timestamp: undefined, createTime: 1704164645 });
    expect(text).toMatch(/^您的账号\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}在另外一台设备iPhone/);
  });
});
