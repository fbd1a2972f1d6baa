import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { WindowOptions, WindowState } from '@/features/host/shell';
import { Windows, type WindowShell } from './manager';

/** A window registry that behaves like the host's: labels are unique, closing removes the window. */
function fakeShell(labels: string[]) {
  const wins: WindowState[] = labels.map((label) => ({
    label, visible: true, minimized: false, maximized: false, focused: false, resizable: true,
  }));
  const log: string[] = [];
  const find = (label: string) => wins.find((w) => w.label === label);
  const shell: WindowShell & { created: WindowOptions[] } = {
    created: [],
    list: async () => wins.map((w) => ({ ...w })),
    create: async (o) => {
      if (find(o.label)) throw new Error('label taken');
      shell.created.push(o);
      log.push('create ' + o.label);
      wins.push({ label: o.label, visible: false, minimized: false, maximized: false, focused: false, resizable: true });
      return null;
    },
    show: async (l) => void (log.push('show ' + l), find(l) && (find(l)!.visible = true)),
    hide: async (l) => void (log.push('hide ' + l), find(l) && (find(l)!.visible = false)),
    close: async (l) => {
      log.push('close ' + l);
      const i = wins.findIndex((w) => w.label === l);
      if (i >= 0) wins.splice(i, 1);
    },
    unminimize: async (l) => void log.push('unminimize ' + l),
    focus: async (l) => void log.push('focus ' + l),
  };
  return { shell, wins, log };
}

async function run(p: Promise<void>) {
  await vi.runAllTimersAsync();
  await p;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('Windows.createWin', () => {
  it('hands over from the login window to a fresh main window, leaving one main-family window', async () => {
    const { shell, wins, log } = fakeShell(['main_login']);
    await run(new Windows(shell).createWin({ label: 'main', url: '/?user=x', width: 1100, height: 760 }));
    expect(wins.map((w) => [w.label, w.visible])).toEqual([['main', true]]);
    expect(log.slice(0, 4)).toEqual(['create main', 'show main', 'hide main_login', 'close main_login']);
    expect(shell.created[0]).toMatchObject({ decorations: false, visible: false, center: true, url: '/?user=x' });
  });

  it('replaces an existing main window instead of failing on its label', async () => {
    const { shell, wins, log } = fakeShell(['main', 'main_login']);
    await run(new Windows(shell).createWin({ label: 'main' }));
    expect(wins.map((w) => w.label)).toEqual(['main']);
    expect(log[0]).toBe('close main');
  });

  it('brings back an auxiliary window that is already open', async () => {
    const { shell, wins, log } = fakeShell(['main', 'about']);
    await run(new Windows(shell).createWin({ label: 'about', url: '/about' }));
    expect(shell.created).toEqual([]);
    expect(log).toEqual(['unminimize about', 'focus about']);
    expect(wins).toHaveLength(2);
  });

  it('still shows the new window and retires the old one when the creation signal is lost', async () => {
    const { shell, wins } = fakeShell(['main']);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // The window appears, but the command's answer is an error (e.g. another web view created it first).
    shell.create = async (o) => {
      wins.push({ label: o.label, visible: false, minimized: false, maximized: false, focused: false, resizable: false });
      throw new Error('lost');
    };
    await run(new Windows(shell).createWin({ label: 'main_login' }));
    expect(error).toHaveBeenCalledWith('窗口创建失败', expect.any(Error));
    expect(wins.map((w) => [w.label, w.visible])).toEqual([['main_login', true]]);
  });

  it('gives up the fallback after six failed attempts', async () => {
    const { shell } = fakeShell([]);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let listed = 0;
    shell.create = async () => {
      throw new Error('no');
    };
    // The first listing (before creating) works; every fallback attempt then fails.
    shell.list = async () => {
      listed += 1;
      if (listed === 1) return [];
      throw new Error('host gone');
    };
    await run(new Windows(shell).createWin({ label: 'skin' }));
    expect(listed).toBe(1 + 6);
  });
});
