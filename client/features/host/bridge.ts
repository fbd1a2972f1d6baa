// The one place that touches the host's injected bridge. Everything else in the client goes through the typed
// wrappers in this folder, and every host-dependent path asks `isInDesktopHost` first.

interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

export interface ProgressChannel {
  readonly __ovixChannel: true;
}

interface HostBridge {
  readonly label: string;
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: HostEvent) => void): Unlisten;
  once(event: string, handler: (e: HostEvent) => void): Unlisten;
  emit(event: string, payload?: unknown): void;
  emitTo(label: string, event: string, payload?: unknown): void;
  channel(onMessage: (message: unknown) => void): ProgressChannel;
}

type HostWindow = Window & {
  __OVIX_BRIDGE__?: HostBridge;
  /** The bridge object of the previous host generation; only its presence is tested. */
  __OVIX_IPC__?: unknown;
  __OVIX_DESKTOP__?: boolean;
};

export function isInDesktopHost(): boolean {
  if (typeof window === 'undefined') return false;
  const w = window as HostWindow;
  return Boolean(w.__OVIX_BRIDGE__ || w.__OVIX_IPC__ || w.__OVIX_DESKTOP__ === true);
}

function bridge(): HostBridge {
  const b = typeof window === 'undefined' ? undefined : (window as HostWindow).__OVIX_BRIDGE__;
  if (!b) throw new Error('not running inside the desktop host');
  return b;
}

/** Calls a host command; rejects with the host's error text. */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return bridge().invoke(name, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

export function listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Unlisten {
  return bridge().listen(event, handler as (e: HostEvent) => void);
}

export function once<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Unlisten {
  return bridge().once(event, handler as (e: HostEvent) => void);
}

/** Broadcasts an event to every web view of the application. */
export function emit(event: string, payload?: unknown): void {
  bridge().emit(event, payload);
}

export function emitTo(label: string, event: string, payload?: unknown): void {
  bridge().emitTo(label, event, payload);
}

export function progressChannel<T>(onMessage: (message: T) => void): ProgressChannel {
  return bridge().channel(onMessage as (message: unknown) => void);
}

/** This web view's label, or null outside the host. */
export function currentLabel(): string | null {
  return isInDesktopHost() ? (window as HostWindow).__OVIX_BRIDGE__?.label ?? null : null;
}

/**
 * True in a window of the host that is not of the main family ("about", "skin", "fzone", "uimanager", "link"):
 * it lives beside the main window, shares its session through the web storage and never opens the login window.
 */
export function inAuxiliaryWindow(): boolean {
  const label = currentLabel();
  return label !== null && !label.includes('main');
}
