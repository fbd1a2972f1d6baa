// Typed wrappers of the shell services the host offers as `shell:` commands: windows, child web views,
// notifications, opening URLs with the system, and the process.
import { invoke } from './bridge';

export interface WindowState {
  label: string;
  visible: boolean;
  minimized: boolean;
  maximized: boolean;
  focused: boolean;
  resizable: boolean;
}

export interface WindowOptions {
  label: string;
  title?: string;
  url?: string;
  width?: number;
  height?: number;
  minWidth?: number | null;
  minHeight?: number | null;
  x?: number | null;
  y?: number | null;
  center?: boolean;
  resizable?: boolean;
  maximized?: boolean;
  decorations?: boolean;
  alwaysOnTop?: boolean;
  visible?: boolean;
  focus?: boolean;
  /** Kept out of the task bar. */
  skipTaskbar?: boolean;
}

/** A display in physical pixels, with its scale (physical per CSS pixel). */
export interface Monitor {
  x: number;
  y: number;
  width: number;
  height: number;
  scaleFactor: number;
}

type Label = { label?: string };

export const windows = {
  list: () => invoke<WindowState[]>('shell:window_list'),
  current: () => invoke<WindowState>('shell:window_current'),
  create: (options: WindowOptions) => invoke<null>('shell:window_create', { options }),
  show: (label?: string) => invoke<null>('shell:window_show', withLabel(label)),
  hide: (label?: string) => invoke<null>('shell:window_hide', withLabel(label)),
  close: (label?: string) => invoke<null>('shell:window_close', withLabel(label)),
  minimize: (label?: string) => invoke<null>('shell:window_minimize', withLabel(label)),
  unminimize: (label?: string) => invoke<null>('shell:window_unminimize', withLabel(label)),
  focus: (label?: string) => invoke<null>('shell:window_focus', withLabel(label)),
  toggleMaximize: (label?: string) => invoke<null>('shell:window_toggle_maximize', withLabel(label)),
  setAlwaysOnTop: (value: boolean, label?: string) =>
    invoke<null>('shell:window_set_always_on_top', { ...withLabel(label), value }),
  /** The monitor holding the window. */
  monitor: (label?: string) => invoke<Monitor>('shell:window_monitor', withLabel(label)),
  setFullscreen: (value: boolean, label?: string) =>
    invoke<null>('shell:window_set_fullscreen', { ...withLabel(label), value }),
  setBadgeCount: (count: number | null) => invoke<null>('shell:window_set_badge_count', { count }),
};

interface WebviewState {
  label: string;
  windowLabel: string;
}

export const webviews = {
  list: () => invoke<WebviewState[]>('shell:webview_list'),
  create: (o: { windowLabel: string; label: string; url: string; x: number; y: number; width: number; height: number }) =>
    invoke<null>('shell:webview_create', o),
  setPosition: (label: string, x: number, y: number) => invoke<null>('shell:webview_set_position', { label, x, y }),
  setSize: (label: string, width: number, height: number) =>
    invoke<null>('shell:webview_set_size', { label, width, height }),
  show: (label: string) => invoke<null>('shell:webview_show', { label }),
  hide: (label: string) => invoke<null>('shell:webview_hide', { label }),
  focus: (label: string) => invoke<null>('shell:webview_focus', { label }),
  close: (label: string) => invoke<null>('shell:webview_close', { label }),
};

type NotificationPermission = 'granted' | 'denied' | 'default';

export const notifications = {
  permission: () => invoke<NotificationPermission>('shell:notification_permission'),
  requestPermission: () => invoke<NotificationPermission>('shell:notification_request_permission'),
  /** With a `tag`, a click on the notification brings the main window forward with "notification-open" and the tag. */
  show: (title: string, body: string, tag?: string | null) =>
    invoke<null>('shell:notification_show', tag ? { title, body, tag } : { title, body }),
};

export const openUrl = (url: string, withApp?: string) =>
  invoke<null>('shell:open_url', withApp ? { url, with: withApp } : { url });

export const processControl = {
  exit: (code = 0) => invoke<null>('shell:process_exit', { code }),
  restart: () => invoke<null>('shell:process_restart'),
};

function withLabel(label?: string): Label {
  return label === undefined ? {} : { label };
}
