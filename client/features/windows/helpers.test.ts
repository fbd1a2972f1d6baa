import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const push = vi.hoisted(() => ({ stopConnect: vi.fn(), connectSocket: vi.fn() }));
vi.mock('@/features/shell/push', () => push);
vi.mock('@/features/login/api', () => ({}));
vi.mock('@/features/shell/database', () => ({ closeUserDatabase: vi.fn().mockResolvedValue(undefined) }));

import { createWin, listenWindowEvents } from './helpers';
import { chooseCloseAction, closeDialog, closeWindow, browserQuit, CLOSE_ACTION_KEY } from './close-flow';
import { store } from '@/store';

type Handler = (e: { event: string; payload: unknown }) => void;
const w = window as unknown as Record<string, unknown>;

/** One web view's bridge: records commands, keeps listeners, answers the window commands. */
function installBridge(label: string) {
  const listeners = new Map<string, Handler[]>();
  const invoke = vi.fn(async (name: string) => (name === 'shell:window_list' ? [] : null));
  const emitted: Array<[string, unknown]> = [];
  w.__OVIX_BRIDGE__ = {
    label,
    invoke,
    listen: (event: string, h: Handler) => {
      listeners.set(event, [...(listeners.get(event) ?? []), h]);
      return () => undefined;
    },
    once: () => () => undefined,
    emit: (event: string, payload: unknown) => emitted.push([event, payload]),
    emitTo: () => undefined,
    channel: () => ({}),
  };
  const deliver = (event: string, payload: unknown) => listeners.get(event)?.forEach((h) => h({ event, payload }));
  const commands = () => invoke.mock.calls.map((c) => c[0]);
  return { invoke, emitted, deliver, commands };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  vi.clearAllMocks();
});
afterEach(() => {
  vi.useRealTimers();
  delete w.__OVIX_BRIDGE__;
});

describe('win-create reaches every web view but is carried out once', () => {
  it('the asking web view broadcasts the request and creates the window itself', async () => {
    const bridge = installBridge('main_login');
    const done = createWin({ label: 'main', url: '/' });
    await vi.runAllTimersAsync();
    await done;
    expect(bridge.emitted).toEqual([['win-create', expect.objectContaining({ label: 'main', requestedBy: 'main_login' })]]);
    expect(bridge.commands().filter((c) => c === 'shell:window_create')).toHaveLength(1);
  });

  it('another web view receiving that broadcast does nothing', async () => {
    const bridge = installBridge('about');
    listenWindowEvents();
    bridge.deliver('win-create', { label: 'main', url: '/', requestedBy: 'main_login' });
    await vi.runAllTimersAsync();
    expect(bridge.commands()).toEqual([]);
  });
});

describe("the tray's 关于澜歌 IM+", () => {
  it.each([
    ['main', 1],
    ['main_login', 1],
    ['about', 0],
  ] as const)('in %s opens the about window %i time(s)', async (label, created) => {
    const bridge = installBridge(label);
    listenWindowEvents();
    bridge.deliver('tray-about', null);
    await vi.runAllTimersAsync();
    const creates = (bridge.invoke.mock.calls as unknown as [string, unknown][]).filter((c) => c[0] === 'shell:window_create');
    expect(creates).toHaveLength(created);
    if (created) expect(creates[0][1]).toMatchObject({ options: expect.objectContaining({ label: 'about', url: '/about' }) });
  });
});

describe('close flow inside the host', () => {
  it.each([
    ['tray', 'shell:window_hide'],
    ['exit', 'shell:process_exit'],
  ])('a remembered "%s" acts at once without a dialog', async (action, command) => {
    const bridge = installBridge('main');
    localStorage.setItem(CLOSE_ACTION_KEY, action);
    await closeWindow();
    expect(closeDialog.visible).toBe(false);
    expect(bridge.commands()).toContain(command);
  });

  it('asks otherwise, and a remembered exit stops the push and drops the session before exiting', async () => {
    const bridge = installBridge('main');
    store.commit('user/SET_TOKEN', 'T');
    await closeWindow();
    expect(closeDialog.visible).toBe(true);
    closeDialog.remember = true;
    await chooseCloseAction('exit');
    expect(localStorage.getItem(CLOSE_ACTION_KEY)).toBe('exit');
    expect(push.stopConnect).toHaveBeenCalled();
    expect(store.getters.token).toBeNull();
    expect(bridge.invoke).toHaveBeenCalledWith('shell:process_exit', { code: 0 });
  });

  it('"最小化到托盘" without the box hides the window after a moment and remembers nothing', async () => {
    const bridge = installBridge('main');
    await closeWindow();
    await chooseCloseAction('tray');
    expect(bridge.commands()).not.toContain('shell:window_hide');
    await vi.advanceTimersByTimeAsync(200);
    expect(bridge.commands()).toContain('shell:window_hide');
    expect(localStorage.getItem(CLOSE_ACTION_KEY)).toBeNull();
  });

  it('in a plain browser offers to quit instead', async () => {
    await closeWindow();
    expect(browserQuit.visible).toBe(true);
  });
});
