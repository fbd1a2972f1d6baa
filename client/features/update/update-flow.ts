// Checking for a new version and downloading it. The host does the network and file work; this module decides
// what the user sees: toasts, the notice with the release notes, and the download dialog with its progress.
import type { UpdateCheckResult } from '@/features/host/commands';
import { artifactName, progressView, type DownloadProgress } from './format';

type ToastType = 'info' | 'success' | 'error';

export interface DownloadView {
  idPrefix: string;
  latestVersion: string;
  currentVersion: string;
  status: string;
  percent: number | null;
  percentText: string;
  sizeText: string;
  cancelRequested: boolean;
  finished: boolean;
}

export interface UpdateUi {
  toast(type: ToastType, text: string, durationMs: number): { close(): void };
  /**
   * The notice of an available version; `onUpdate` is absent when there is nothing the host can download and
   * verify. `onOpenInBrowser` is there instead when the installer has an address but no checksum. `onClosed` runs
   * once the notice is gone, however it was closed.
   */
  openNotice(
    result: UpdateCheckResult,
    onUpdate: (() => void) | undefined,
    onClosed: () => void,
    onOpenInBrowser?: () => void,
  ): { close(): void };
  /** The download dialog over `view` (which it may wrap to watch it); answers the object to change. */
  openDownload(view: DownloadView, onCancel: () => void): { view: DownloadView; close(): void };
}

interface UpdateHost {
  inHost(): boolean;
  check(manifestUrl: string): Promise<UpdateCheckResult>;
  download(url: string, fileName: string, onEvent: (p: DownloadProgress) => void): Promise<string>;
  cancel(): Promise<unknown>;
  /** Opens an address in the system browser. */
  openInBrowser(url: string): Promise<unknown>;
}

/** The version a notice last announced and when; every window of the app reads and writes the same one. */
export interface AnnouncementLog {
  last(): { version: string; at: number } | null;
  note(version: string, at: number): void;
}

interface UpdateDeps {
  host: UpdateHost;
  ui: UpdateUi;
  manifestUrl: () => string;
  later: (fn: () => void, ms: number) => void;
  now: () => number;
  announcements?: AnnouncementLog;
}

/** How long a silent check keeps quiet about a version a notice has already announced. */
export const SILENT_REPEAT_MS = 24 * 60 * 60 * 1000;

const CONNECTING = '正在连接更新服务器...';
const DOWNLOADING = '正在下载...';
const OPENING = '下载完成，正在打开安装包...';

const text = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function createUpdateFlow(deps: UpdateDeps) {
  const { host, ui } = deps;
  // The start-up check and one from the tray can both find the new version; the user gets one notice.
  let noticeOpen = false;

  // Each main-family window checks silently after it appears (the login window, then the main window after the
  // login): a version one of them has announced is not announced again by the next one.
  function announcedLately(version: string): boolean {
    const last = deps.announcements?.last();
    return Boolean(last && last.version === version && deps.now() - last.at < SILENT_REPEAT_MS);
  }

  async function promptUpdateCheck({ silent = false } = {}): Promise<UpdateCheckResult | null> {
    if (!host.inHost()) {
      if (!silent) ui.toast('info', '桌面客户端内可检查更新', 3000);
      return null;
    }
    const loading = silent ? null : ui.toast('info', '正在检查更新...', 30_000);
    let result: UpdateCheckResult;
    try {
      result = await host.check(deps.manifestUrl());
    } catch (e) {
      loading?.close();
      if (!silent) ui.toast('error', '检查更新失败：' + text(e), 5000);
      return null;
    }
    loading?.close();
    if (result.available && !noticeOpen && !(silent && announcedLately(result.latest_version))) {
      noticeOpen = true;
      deps.announcements?.note(result.latest_version, deps.now());
      const url = result.url;
      // The host installs only what it can check against the manifest's SHA-256; without one the user may still
      // fetch the package in the browser and judge it there.
      const notice = ui.openNotice(
        result,
        url && result.sha256
          ? () => {
              // The download dialog opens before the notice closes, so the browser's views stay hidden throughout.
              const downloading = startDownload(result);
              notice.close();
              void downloading;
            }
          : undefined,
        () => (noticeOpen = false),
        url && !result.sha256
          ? () => {
              host.openInBrowser(url).catch((e) => ui.toast('error', '打开下载地址失败：' + text(e), 5000));
              notice.close();
            }
          : undefined,
      );
    } else if (!silent && !result.available) {
      ui.toast('success', '当前已是最新版本 ' + result.current_version, 3000);
    }
    return result;
  }

  async function startDownload(result: UpdateCheckResult): Promise<void> {
    if (!result.url) {
      ui.toast('error', '更新清单未提供下载地址', 4000);
      return;
    }
    const initial: DownloadView = {
      idPrefix: 'ovix_update_' + deps.now(),
      latestVersion: result.latest_version,
      currentVersion: result.current_version,
      status: CONNECTING,
      percent: 0,
      percentText: '0%',
      sizeText: '准备下载',
      cancelRequested: false,
      finished: false,
    };
    const dialog = ui.openDownload(initial, () => {
      if (view.cancelRequested || view.finished) return;
      view.cancelRequested = true;
      view.status = '正在取消下载...';
      host.cancel().catch((e) => console.warn('取消更新下载失败', e));
    });
    const view = dialog.view;

    const onEvent = (p: DownloadProgress) => {
      if (view.finished) return;
      Object.assign(view, progressView(p));
      if (!view.cancelRequested) view.status = view.percentText === '100%' ? OPENING : DOWNLOADING;
    };
    try {
      await host.download(result.url, artifactName(result.url, result.latest_version), onEvent);
    } catch (e) {
      view.finished = true;
      dialog.close();
      const message = text(e);
      if (view.cancelRequested || message.includes('CANCELLED')) ui.toast('info', '已取消更新下载', 2000);
      else ui.toast('error', '下载更新失败：' + message, 6000);
      return;
    }
    view.finished = true;
    Object.assign(view, { percent: 100, percentText: '100%', status: OPENING });
    deps.later(() => {
      dialog.close();
      ui.toast('success', '更新包已下载，安装程序已打开', 4000);
    }, 900);
  }

  return { promptUpdateCheck, startDownload };
}

export const STARTUP_CHECK_KEY = 'ovix_startup_update_checked_at';
