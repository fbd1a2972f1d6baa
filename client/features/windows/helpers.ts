// The window helpers the rest of the client calls. Inside the host they go through the window manager; in a
// plain browser they move the one page instead.
import { currentLabel, emit, isInDesktopHost, listen, windows } from '@/features/host';
import { siteinfo } from '@/config/siteinfo';
import { bus } from '@/features/shell/bus';
import { store } from '@/store';
import { isMainFamily, Windows, type WinRequest } from './manager';
import { navigateTo } from './navigation';

const WIN_CREATE = 'win-create';

/** Who asked for a window; the other web views ignore the request. */
interface WinCreatePayload extends WinRequest {
  requestedBy?: string | null;
}

let manager: Windows | null = null;

function getManager(): Windows {
  if (!manager) {
    manager = new Windows({
      list: windows.list,
      create: windows.create,
      show: windows.show,
      hide: windows.hide,
      close: windows.close,
      unminimize: windows.unminimize,
      focus: windows.focus,
    });
  }
  return manager;
}

/**
 * Asks for a window. The request is broadcast as "win-create" so every web view sees it, and the asking web view
 * carries it out itself: the broadcast alone would make every open window race to create the same one.
 */
export function createWin(options: WinRequest): Promise<void> {
  const payload: WinCreatePayload = { ...options, requestedBy: currentLabel() };
  try {
    emit(WIN_CREATE, payload);
  } catch {
    /* no bridge: the local run below still opens the window */
  }
  return getManager().createWin(options);
}

const loginWindowOptions: WinRequest = {
  label: 'main_login',
  title: '登录 - 澜歌 IM+',
  url: '/login',
  width: 400,
  height: 620,
  resizable: false,
  alwaysOnTop: true,
};

export function loginWin(reload = true): void {
  if (isInDesktopHost()) {
    void createWin(loginWindowOptions);
    return;
  }
  void navigateTo('/login');
  if (reload) setTimeout(() => window.location.reload(), 50);
}

function mainWindowUrl(): string {
  const { user, isLogin, token } = store.state.user;
  return (
    '/?user=' + encodeURIComponent(JSON.stringify(user)) + '&isLogin=' + String(isLogin) +
    '&token=' + encodeURIComponent(token ?? '')
  );
}

/** Opens the main window of the session; inside the host resolves once it is on the screen. */
export async function mainWin(): Promise<void> {
  if (!isInDesktopHost()) {
    void navigateTo('/');
    return;
  }
  await createWin({
    label: 'main',
    title: siteinfo.webName,
    url: mainWindowUrl(),
    width: 1100,
    height: 760,
    minWidth: 880,
    minHeight: 620,
  });
}

const ignore = () => undefined;

export function showWin(): void {
  if (!isInDesktopHost() || currentLabel() !== 'main') return;
  windows.show().catch(ignore);
}

export function disableWinCtxMenu(): void {
  document.addEventListener('contextmenu', (e) => e.preventDefault());
}

/** Starts the window listeners of this web view; called once at start-up inside the host. */
export function listenWindowEvents(): void {
  listen<WinCreatePayload>(WIN_CREATE, ({ payload }) => {
    // Requests from other web views are carried out by their sender; only an anonymous one is taken up here.
    if (!payload || payload.requestedBy !== undefined) return;
    void getManager().createWin(payload);
  });
  // The tray's "关于澜歌 IM+": the host has revealed the main window; its page opens the about window.
  listen('tray-about', () => {
    if (isMainFamily(currentLabel())) openAuxWin('about');
  });
  listen('win-show', async () => {
    if (!isMainFamily(currentLabel())) return;
    await windows.show().catch(ignore);
    await windows.unminimize().catch(ignore);
    await windows.focus().catch(ignore);
    bus.emit('app-window-shown');
  });
  listen('win-hide', () => {
    if (isMainFamily(currentLabel())) windows.hide().catch(ignore);
  });
}

/** The auxiliary windows; each is opened at most once and brought back when asked for again. */
const auxWindows = {
  about: { label: 'about', title: '关于', url: '/about', width: 380, height: 280, resizable: false, alwaysOnTop: true },
  skin: { label: 'skin', title: '换肤', url: '/skin', width: 720, height: 475, resizable: false },
  fzone: { label: 'fzone', title: '朋友圈', url: '/fzone', width: 550, height: 700, resizable: false },
  uimanager: { label: 'uimanager', title: '界面管理器', url: '/uimanager', width: 400, height: 475, resizable: false },
  link: { label: 'link', title: '网址预览', url: '/link', width: 700, height: 580 },
} satisfies Record<string, WinRequest>;

/** Opens an auxiliary window inside the host, or goes to its page in a browser. */
export function openAuxWin(name: keyof typeof auxWindows, overrides: Partial<WinRequest> = {}): void {
  const options = { ...auxWindows[name], ...overrides };
  if (isInDesktopHost()) void createWin(options);
  else void navigateTo(options.url);
}

/** The link preview window for one address. */
export function openLinkWin(address: string): void {
  openAuxWin('link', { url: '/link?url=' + encodeURIComponent(address) });
}
