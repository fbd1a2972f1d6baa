import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateCheckResult } from '@/features/host/commands';
import { createUpdateFlow, SILENT_REPEAT_MS, type AnnouncementLog, type DownloadView } from './update-flow';
import type { DownloadProgress } from './format';
import { claimStartupCheck } from './install';

const result = (over: Partial<UpdateCheckResult> = {}): UpdateCheckResult => ({
  current_version: '3.2.0',
  latest_version: '3.3.0',
  available: true,
  notes: '新功能',
  url: 'http://h/app/download/ovix-3.3.0.deb',
  sha256: 'ab'.repeat(32),
  published_at: null,
  ...over,
});

function setUp(inHost = true, announcements?: AnnouncementLog, now = () => 42) {
  const toasts: [string, string, number][] = [];
  const closedToasts: string[] = [];
  const timers: (() => void)[] = [];
  let onEvent: (p: DownloadProgress) => void = () => undefined;
  let finishDownload: (ok: boolean, value: string) => void = () => undefined;
  const notice = {
    result: null as UpdateCheckResult | null,
    onUpdate: undefined as undefined | (() => void),
    onOpenInBrowser: undefined as undefined | (() => void),
    onClosed: () => undefined as void,
    opened: 0,
    close: vi.fn(),
  };
  const dialog = { view: null as DownloadView | null, onCancel: () => undefined as void, close: vi.fn() };
  const host = {
    inHost: () => inHost,
    check: vi.fn(async (_url: string) => result()),
    download: vi.fn(
      (_url: string, _name: string, handler: (p: DownloadProgress) => void) =>
        new Promise<string>((resolve, reject) => {
          onEvent = handler;
          finishDownload = (ok, value) => (ok ? resolve(value) : reject(value));
        }),
    ),
    cancel: vi.fn(async () => null),
    openInBrowser: vi.fn(async (_url: string) => null),
  };
  const flow = createUpdateFlow({
    host,
    ui: {
      toast: (type, text, ms) => (toasts.push([type, text, ms]), { close: () => closedToasts.push(text) }),
      openNotice: (r, onUpdate, onClosed, onOpenInBrowser) =>
        Object.assign(notice, { result: r, onUpdate, onClosed, onOpenInBrowser, opened: notice.opened + 1 }),
      openDownload: (view, onCancel) => Object.assign(dialog, { view, onCancel }),
    },
    manifestUrl: () => 'http://h/app/update.json',
    later: (fn) => void timers.push(fn),
    now,
    announcements,
  });
  return { flow, host, toasts, closedToasts, timers, notice, dialog, emit: (p: DownloadProgress) => onEvent(p), finish: (ok: boolean, v: string) => finishDownload(ok, v) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('promptUpdateCheck', () => {
  it('outside the host only says where updates are checked, and nothing when silent', async () => {
    const t = setUp(false);
    expect(await t.flow.promptUpdateCheck()).toBeNull();
    expect(await t.flow.promptUpdateCheck({ silent: true })).toBeNull();
    expect(t.toasts).toEqual([['info', '桌面客户端内可检查更新', 3000]]);
    expect(t.host.check).not.toHaveBeenCalled();
  });

  it.each([
    [false, 'not available', [['info', '正在检查更新...', 30000], ['success', '当前已是最新版本 3.2.0', 3000]]],
    [true, 'not available', []],
    [false, 'failing', [['info', '正在检查更新...', 30000], ['error', '检查更新失败：无法连接更新服务器：x', 5000]]],
    [true, 'failing', []],
  ] as const)('silent=%s, %s: toasts', async (silent, kind, expected) => {
    const t = setUp();
    if (kind === 'failing') t.host.check.mockRejectedValueOnce('无法连接更新服务器：x');
    else t.host.check.mockResolvedValueOnce(result({ available: false }));
    expect(await t.flow.promptUpdateCheck({ silent })).toEqual(kind === 'failing' ? null : expect.objectContaining({ available: false }));
    expect(t.toasts).toEqual(expected);
    if (!silent) expect(t.closedToasts).toEqual(['正在检查更新...']);
    expect(t.host.check).toHaveBeenCalledWith('http://h/app/update.json');
  });

  it('an available version without an address offers no download', async () => {
    const t = setUp();
    t.host.check.mockResolvedValueOnce(result({ url: null }));
    await t.flow.promptUpdateCheck({ silent: true });
    expect(t.notice.result?.latest_version).toBe('3.3.0');
    expect(t.notice.onUpdate).toBeUndefined();
    await t.flow.startDownload(result({ url: null }));
    expect(t.toasts).toEqual([['error', '更新清单未提供下载地址', 4000]]);
  });

  it('an installer without a checksum is not offered for download, only its address in the browser', async () => {
    const t = setUp();
    t.host.check.mockResolvedValueOnce(result({ sha256: null }));
    await t.flow.promptUpdateCheck({ silent: true });
    expect(t.notice.onUpdate).toBeUndefined();
    t.notice.onOpenInBrowser!();
    expect(t.host.openInBrowser).toHaveBeenCalledWith('http://h/app/download/ovix-3.3.0.deb');
    expect(t.notice.close).toHaveBeenCalled();
    expect(t.host.download).not.toHaveBeenCalled();

    // With a checksum the usual download is offered and the browser is not.
    const u = setUp();
    await u.flow.promptUpdateCheck({ silent: true });
    expect(u.notice.onUpdate).toBeInstanceOf(Function);
    expect(u.notice.onOpenInBrowser).toBeUndefined();
  });

  it('shows one notice at a time: a second check while it is open opens none, one after it closed does', async () => {
    const t = setUp();
    await t.flow.promptUpdateCheck({ silent: true });
    await t.flow.promptUpdateCheck();
    expect(t.notice.opened).toBe(1);
    expect(t.toasts.map(([, text]) => text)).toEqual(['正在检查更新...']);
    t.notice.onClosed();
    await t.flow.promptUpdateCheck();
    expect(t.notice.opened).toBe(2);
  });
});

describe('one notice across windows', () => {
  it('a version announced in one window is not announced again by the next silent check, elsewhere or later', async () => {
    let stored: { version: string; at: number } | null = null;
    const shared: AnnouncementLog = { last: () => stored, note: (version, at) => (stored = { version, at }) };
    let clock = 1_000;
    const login = setUp(true, shared, () => clock);
    const main = setUp(true, shared, () => clock);

    await login.flow.promptUpdateCheck({ silent: true });
    expect(login.notice.opened).toBe(1);
    login.notice.onClosed();
    clock += 60_000; // the main window's own start-up check, after a slow login
    await main.flow.promptUpdateCheck({ silent: true });
    expect(main.notice.opened).toBe(0);

    // Asked for from the tray or the settings, it is shown; so is a newer version, and the same one a day later.
    await main.flow.promptUpdateCheck();
    expect(main.notice.opened).toBe(1);
    main.notice.onClosed();
    main.host.check.mockResolvedValue(result({ latest_version: '3.4.0' }));
    await main.flow.promptUpdateCheck({ silent: true });
    expect(main.notice.opened).toBe(2);
    main.notice.onClosed();
    clock += SILENT_REPEAT_MS;
    login.host.check.mockResolvedValue(result({ latest_version: '3.4.0' }));
    await login.flow.promptUpdateCheck({ silent: true });
    expect(login.notice.opened).toBe(2);
  });
});

describe('the download dialog', () => {
  async function downloading() {
    const t = setUp();
    await t.flow.promptUpdateCheck({ silent: true });
    t.notice.onUpdate!();
    await flush();
    return t;
  }

  it('follows the progress, then closes 900 ms after the installer opened', async () => {
    const t = await downloading();
    expect(t.notice.close).toHaveBeenCalled();
    expect(t.host.download).toHaveBeenCalledWith('http://h/app/download/ovix-3.3.0.deb', 'ovix-3.3.0.deb', expect.any(Function));
    const view = t.dialog.view!;
    expect(view).toMatchObject({ idPrefix: 'ovix_update_42', status: '正在连接更新服务器...', percentText: '0%', sizeText: '准备下载' });

    t.emit({ downloaded: 0, total: 0, percent: 0 });
    expect(view).toMatchObject({ percent: null, percentText: '', sizeText: '已下载 0 B', status: '正在下载...' });
    t.emit({ downloaded: 1024, total: 1024, percent: 100 });
    expect(view).toMatchObject({ percent: 100, percentText: '100%', status: '下载完成，正在打开安装包...' });

    t.finish(true, '/home/u/Downloads/ovix-updates/ovix-3.3.0.deb');
    await flush();
    expect(t.dialog.close).not.toHaveBeenCalled();
    t.timers.forEach((fn) => fn());
    expect(t.dialog.close).toHaveBeenCalled();
    expect(t.toasts).toEqual([['success', '更新包已下载，安装程序已打开', 4000]]);
  });

  it('cancels once and reports the cancellation, not an error', async () => {
    const t = await downloading();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    t.host.cancel.mockRejectedValueOnce('gone');
    t.dialog.onCancel();
    t.dialog.onCancel();
    expect(t.host.cancel).toHaveBeenCalledOnce();
    t.emit({ downloaded: 10, total: 100, percent: 10 });
    expect(t.dialog.view!.status).toBe('正在取消下载...');
    t.finish(false, 'CANCELLED');
    await flush();
    expect(t.dialog.close).toHaveBeenCalled();
    expect(t.toasts).toEqual([['info', '已取消更新下载', 2000]]);
    expect(warn).toHaveBeenCalledWith('取消更新下载失败', 'gone');
  });

  it('a failure closes the dialog with the host text', async () => {
    const t = await downloading();
    t.finish(false, '更新包校验失败：内容与更新清单不一致');
    await flush();
    expect(t.dialog.close).toHaveBeenCalled();
    expect(t.toasts).toEqual([['error', '下载更新失败：更新包校验失败：内容与更新清单不一致', 6000]]);
    t.dialog.onCancel(); // after the end a cancel does nothing
    expect(t.host.cancel).not.toHaveBeenCalled();
  });
});

describe('the start-up check', () => {
  beforeEach(() => localStorage.clear());
  it('runs at most once in 30 seconds across windows', () => {
    expect(claimStartupCheck(100_000)).toBe(true);
    expect(claimStartupCheck(129_999)).toBe(false);
    expect(claimStartupCheck(130_000)).toBe(true);
    expect(localStorage.getItem('ovix_startup_update_checked_at')).toBe('130000');
  });
});
