// The page's push connection and its page-wide helpers.
import { siteinfo } from '@/config/siteinfo';
import type { InboundRecord, ServerReply } from '../protocol/codec';
import { PushManager, type SocketLike } from './manager';

export * from './manager';
export { getBrowser, generateUUID } from './browser';
export { reconnectDelay } from './backoff';

/**
 * The push URL carrying the session token as a query item: the frames hold no credentials, so this is how the
 * server learns which account the socket may bind. The URL is never logged.
 */
export function pushUrlWithToken(base: string, token: string | null): string {
  if (!token) return base;
  return `${base}${base.includes('?') ? '&' : '/?'}token=${encodeURIComponent(token)}`;
}

/** The session the page's push socket proves itself with; set by `connectSocket`, cleared by `stopConnect`. */
let sessionToken: string | null = null;

export const RUDPushManager = new PushManager({
  url: () => pushUrlWithToken(siteinfo.ovix_host, sessionToken),
  appVersion: () => siteinfo.app_version,
  createSocket: (url) => new WebSocket(url) as unknown as SocketLike,
  storage: {
    getItem: (k) => globalThis.localStorage?.getItem(k) ?? null,
    setItem: (k, v) => globalThis.localStorage?.setItem(k, v),
  },
  userAgent: () => globalThis.navigator?.userAgent ?? '',
  now: () => Date.now(),
  random: () => Math.random(),
  onlineEvents: typeof window === 'undefined' ? undefined : window,
});

interface ConnectSocketOptions {
  /** The logged-in user's id. */
  uid: number | string;
  /** The session token; without one nothing connects (the hooks are still installed). */
  token: string | null | undefined;
  /** The inbound dispatcher. */
  onMessage: (record: InboundRecord) => void;
  /** Runs after every re-connection so the offline list is fetched again. */
  onReconnected?: () => void;
  /**
   * Runs each time the server accepts the bind. From then on records come live; whatever was pushed before
   * (while the socket was opening or binding) waits in the offline list, so this is the moment to fetch it.
   */
  onBound?: () => void;
  onReply?: (reply: ServerReply) => void;
  onConnectionClosed?: (info: { willRetry: boolean; delayMs?: number }) => void;
}

/** Starts the push connection of a logged-in page and installs its hooks. */
export function connectSocket(options: ConnectSocketOptions, manager: PushManager = RUDPushManager): void {
  manager.hooks = {
    onConnectFinished: () => manager.bindAccount(String(options.uid)),
    onReplyReceived: (reply) => {
      if (reply.key === 'client_bind' && reply.code === '200') {
        console.info('推送连接已绑定');
        options.onBound?.();
      }
      options.onReply?.(reply);
    },
    onMessageReceived: options.onMessage,
    onReconnected: options.onReconnected,
    onConnectionClosed: options.onConnectionClosed,
  };
  sessionToken = options.token || null;
  if (sessionToken) manager.connect();
}

/** Stops the push connection for good (logout, token reset, forced logout, exit); safe without a socket. */
export function stopConnect(manager: PushManager = RUDPushManager): void {
  sessionToken = null;
  manager.stop();
}

/** Sets the connection's tag, or removes it when none is given. */
export function sendBufferTag(tag?: string | null, manager: PushManager = RUDPushManager): void {
  manager.sendBufferTag(tag);
}
