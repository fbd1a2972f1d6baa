// The one push connection of a logged-in page: open, bind, answer the heartbeat, hand pushed records on, and
// reconnect after unexpected drops (quick first retry, then exponential back-off) unless the client stopped it.
import {
  decodeServerFrame,
  encodePong,
  encodeSentBody,
  type InboundRecord,
  type ServerReply,
  type SentBody,
} from '../protocol/codec';
import { getBrowser, generateUUID } from './browser';
import { reconnectDelay } from './backoff';
import { Action } from '../protocol/codes';

const APP_CHANNEL = 'web';
const APP_PACKAGE = 'com.harlume.plat';
const ACCOUNT_KEY = 'account';
const DEVICE_ID_KEY = 'deviceId';

/** The part of a WebSocket the manager uses (so tests can hand in a fake). */
export interface SocketLike {
  binaryType: string;
  readonly readyState: number;
  onopen: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  send(data: Uint8Array): void;
  close(): void;
}

export interface PushHooks {
  /** The socket opened and no account is stored yet: bind the current user. */
  onConnectFinished?: () => void;
  onReplyReceived?: (reply: ServerReply) => void;
  onMessageReceived?: (record: InboundRecord) => void;
  /** A connection opened again after a drop (not the first of a start): fetch what was missed meanwhile. */
  onReconnected?: () => void;
  onConnectionClosed?: (info: { willRetry: boolean; delayMs?: number }) => void;
}

interface PushEnvironment {
  url: () => string;
  appVersion: () => string;
  createSocket: (url: string) => SocketLike;
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  userAgent: () => string;
  now: () => number;
  random: () => number;
  /** Where the browser's "online" event is announced; none outside a page. */
  onlineEvents?: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

type PushState = 'stopped' | 'connecting' | 'open' | 'waiting';

const OPEN = 1;

export class PushManager {
  socket: SocketLike | null = null;
  manualStop = false;
  hooks: PushHooks = {};
  private failures = 0;
  private openedSinceStart = false;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private listeningOnline = false;

  constructor(private readonly env: PushEnvironment) {}

  get state(): PushState {
    if (this.retryTimer) return 'waiting';
    const readyState = this.socket?.readyState;
    if (readyState === OPEN) return 'open';
    return readyState === 0 && !this.manualStop ? 'connecting' : 'stopped';
  }

  /** Starts a connection afresh (a new start-up: the first open of it is not a re-connection). */
  connect = (): void => {
    this.manualStop = false;
    this.cancelRetry();
    this.failures = 0;
    this.openedSinceStart = false;
    this.listenOnline();
    this.openSocket();
  };

  onConnect = (): void => this.connect();

  resume = (): void => this.connect();

  stop = (): void => {
    this.manualStop = true;
    this.cancelRetry();
    this.stopListeningOnline();
    this.socket?.close();
  };

  bindAccount = (uid: string): void => {
    const { storage } = this.env;
    storage.setItem(ACCOUNT_KEY, uid);
    let deviceId = storage.getItem(DEVICE_ID_KEY);
    if (!deviceId) {
      deviceId = generateUUID(this.env.now(), this.env.random);
      storage.setItem(DEVICE_ID_KEY, deviceId);
    }
    const browser = getBrowser(this.env.userAgent());
    this.sendRequest({
      key: 'client_bind',
      timestamp: this.env.now(),
      data: {
        uid,
        channel: APP_CHANNEL,
        appVersion: this.env.appVersion(),
        osVersion: browser.version,
        packageName: APP_PACKAGE,
        deviceId,
        deviceName: browser.name,
        language: 'zh-CN',
      },
    });
  };

  onbindAccount = (uid: string): void => this.bindAccount(uid);

  /** Sends on the newest socket when it is open; otherwise the request is dropped. */
  sendRequest = (body: SentBody): void => {
    if (this.socket?.readyState === OPEN) this.socket.send(encodeSentBody(body));
  };

  pong = (): void => {
    if (this.socket?.readyState === OPEN) this.socket.send(encodePong());
  };

  sendBufferTag = (tag?: string | null): void => {
    if (tag) this.sendRequest({ key: 'client_set_tag', data: { tag } });
    else this.sendRequest({ key: 'client_remove_tag' });
  };

  private openSocket(): void {
    this.env.storage.setItem(ACCOUNT_KEY, '');
    const previous = this.socket;
    if (previous) {
      // Only the newest socket may deliver frames; an older one would double every pushed message.
      previous.onopen = previous.onmessage = previous.onclose = previous.onerror = null;
      previous.close();
    }
    let socket: SocketLike;
    try {
      socket = this.env.createSocket(this.env.url());
    } catch (error) {
      console.warn('推送连接创建失败', error);
      this.socket = null;
      this.scheduleRetry();
      return;
    }
    socket.binaryType = 'arraybuffer';
    this.socket = socket;
    socket.onopen = () => this.handleOpen();
    socket.onmessage = (ev) => this.handleFrame(ev.data);
    socket.onclose = () => this.handleClose(socket);
    socket.onerror = () => {};
  }

  private handleOpen(): void {
    this.failures = 0;
    const reconnected = this.openedSinceStart;
    this.openedSinceStart = true;
    const account = this.env.storage.getItem(ACCOUNT_KEY);
    if (account) this.bindAccount(account);
    else this.callHook(this.hooks.onConnectFinished);
    if (reconnected) this.callHook(this.hooks.onReconnected);
  }

  private handleFrame(data: unknown): void {
    let frame;
    try {
      frame = decodeServerFrame(data instanceof ArrayBuffer ? data : new Uint8Array(data as ArrayLike<number>));
    } catch (error) {
      console.warn('推送帧解码失败', error);
      return;
    }
    switch (frame.type) {
      case 'ping':
        this.pong();
        break;
      case 'message':
        if (frame.message.action === Action.LoggedInElsewhere) {
          // The server is about to drop us because the account logged in elsewhere: do not come back.
          this.manualStop = true;
          this.cancelRetry();
        }
        this.callHook(this.hooks.onMessageReceived, frame.message);
        break;
      case 'reply':
        this.callHook(this.hooks.onReplyReceived, frame.reply);
        break;
    }
  }

  private handleClose(socket: SocketLike): void {
    if (socket !== this.socket) return;
    if (this.manualStop) {
      this.callHook(this.hooks.onConnectionClosed, { willRetry: false });
      return;
    }
    const delayMs = this.scheduleRetry();
    this.callHook(this.hooks.onConnectionClosed, { willRetry: true, delayMs });
  }

  private scheduleRetry(): number {
    this.cancelRetry();
    const delayMs = reconnectDelay(this.failures, this.env.random);
    this.failures += 1;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (!this.manualStop) this.openSocket();
    }, delayMs);
    return delayMs;
  }

  private cancelRetry(): void {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  private readonly onOnline = (): void => {
    // Back on the network: skip whatever back-off is left.
    if (this.manualStop || !this.retryTimer) return;
    this.cancelRetry();
    this.openSocket();
  };

  private listenOnline(): void {
    if (this.listeningOnline || !this.env.onlineEvents) return;
    this.env.onlineEvents.addEventListener('online', this.onOnline);
    this.listeningOnline = true;
  }

  private stopListeningOnline(): void {
    if (!this.listeningOnline || !this.env.onlineEvents) return;
    this.env.onlineEvents.removeEventListener('online', this.onOnline);
    this.listeningOnline = false;
  }

  private callHook<A extends unknown[]>(hook: ((...args: A) => void) | undefined, ...args: A): void {
    if (typeof hook !== 'function') return;
    try {
      hook(...args);
    } catch (error) {
      console.error('推送回调出错', error);
    }
  }
}
