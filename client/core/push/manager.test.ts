import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { decodeSentBody, encodeMessage, encodeReply } from '../protocol/codec';
import { PushManager, type PushHooks, type SocketLike } from './manager';
import { connectSocket, stopConnect, sendBufferTag, pushUrlWithToken, RUDPushManager } from './index';
import { BACKOFF_CAP_MS, reconnectDelay } from './backoff';
import { generateUUID, getBrowser } from './browser';
import { siteinfo } from '@/config/siteinfo';

class FakeSocket implements SocketLike {
  binaryType = 'blob';
  readyState = 0;
  onopen: SocketLike['onopen'] = null;
  onmessage: SocketLike['onmessage'] = null;
  onclose: SocketLike['onclose'] = null;
  onerror: SocketLike['onerror'] = null;
  sent: Uint8Array[] = [];
  constructor(readonly url: string) {}
  send(data: Uint8Array) {
    this.sent.push(data);
  }
  close() {
    if (this.readyState === 3) return;
    this.readyState = 3;
    queueMicrotask(() => this.onclose?.({}));
  }
  // Server side of the fake.
  accept() {
    this.readyState = 1;
    this.onopen?.({});
  }
  push(frame: Uint8Array) {
    this.onmessage?.({ data: frame.slice().buffer });
  }
  drop() {
    this.close();
  }
  sentKeys() {
    return this.sent.filter((f) => f[0] === 3).map((f) => decodeSentBody(f).key);
  }
}

const CHROME_UA =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.5005.115 Safari/537.36';

function setup(random = () => 0.5) {
  const sockets: FakeSocket[] = [];
  const store = new Map<string, string>();
  const online = new EventTarget();
  const manager = new PushManager({
    url: () => 'ws://push.test',
    appVersion: () => '3.2.0',
    createSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s;
    },
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
    userAgent: () => CHROME_UA,
    now: () => 1_700_000_000_000,
    random,
    onlineEvents: online,
  });
  const hooks = {
    onConnectFinished: vi.fn(() => manager.bindAccount('42')),
    onMessageReceived: vi.fn(),
    onReplyReceived: vi.fn(),
    onReconnected: vi.fn(),
  } satisfies PushHooks;
  manager.hooks = hooks;
  const last = () => sockets[sockets.length - 1];
  return { manager, sockets, store, online, hooks, last };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('connection and bind', () => {
  it('binds once per connection, with the stored account emptied in between', async () => {
    const { manager, sockets, store, hooks, last } = setup();
    store.set('account', 'stale');
    manager.connect();
    expect(store.get('account')).toBe('');
    expect(last().binaryType).toBe('arraybuffer');
    last().accept();
    expect(hooks.onConnectFinished).toHaveBeenCalledTimes(1);
    const bind = decodeSentBody(last().sent[0]);
    expect(bind).toEqual({
      key: 'client_bind',
      timestamp: 1_700_000_000_000,
      data: {
        uid: '42', channel: 'web', appVersion: '3.2.0', osVersion: '102.0.5005.115', packageName: 'com.harlume.plat',
        deviceId: expect.stringMatching(/^[0-9a-f]{32}$/), deviceName: 'Chrome', language: 'zh-CN',
      },
    });
    const deviceId = store.get('deviceId');

    last().drop();
    await vi.advanceTimersByTimeAsync(30);
    expect(sockets).toHaveLength(2);
    expect(store.get('account')).toBe('');
    last().accept();
    expect(last().sentKeys()).toEqual(['client_bind']);
    expect(decodeSentBody(last().sent[0]).data.deviceId).toBe(deviceId);
    expect(sockets[0].sentKeys()).toEqual(['client_bind']);
  });

  it('replaces an empty stored device id', () => {
    const { manager, store, last } = setup();
    store.set('deviceId', '');
    manager.connect();
    last().accept();
    expect(store.get('deviceId')).toMatch(/^[0-9a-f]{32}$/);
  });

  it('answers PING with PONG and hands messages and replies on', () => {
    const { manager, hooks, last } = setup();
    manager.connect();
    last().accept();
    last().push(new Uint8Array([1]));
    expect([...last().sent[1]]).toEqual([0, 0x50, 0x4f, 0x4e, 0x47]);
    last().push(encodeMessage({ id: 7, action: '0', content: 'hi', sender: '2', receiver: '42' }));
    expect(hooks.onMessageReceived).toHaveBeenCalledWith(expect.objectContaining({ id: 7, content: 'hi', title: '' }));
    last().push(encodeReply({ key: 'client_bind', code: '200' }));
    expect(hooks.onReplyReceived).toHaveBeenCalledWith(expect.objectContaining({ key: 'client_bind', code: '200', data: {} }));
    last().push(new Uint8Array([9, 1, 2]));
    last().push(new Uint8Array([2, 0xff, 0xff])); // broken body: dropped, connection kept
    expect(hooks.onMessageReceived).toHaveBeenCalledTimes(1);
    expect(manager.state).toBe('open');
  });

  it('sends tag requests only while open', () => {
    const { manager, last } = setup();
    manager.connect();
    manager.sendBufferTag('call-1'); // not open yet: dropped
    last().accept();
    manager.sendBufferTag('call-1');
    manager.sendBufferTag('');
    expect(last().sentKeys()).toEqual(['client_bind', 'client_set_tag', 'client_remove_tag']);
    const tag = decodeSentBody(last().sent[1]);
    expect(tag).toEqual({ key: 'client_set_tag', timestamp: 0, data: { tag: 'call-1' } });
  });
});

describe('reconnecting', () => {
  it('does not come back after "999" until resumed', async () => {
    const { manager, sockets, hooks, last } = setup();
    manager.connect();
    last().accept();
    last().push(encodeMessage({ id: 1, action: '999', content: 'iPhone' }));
    expect(hooks.onMessageReceived).toHaveBeenCalledWith(expect.objectContaining({ action: '999' }));
    last().drop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sockets).toHaveLength(1);
    expect(manager.state).toBe('stopped');
    manager.resume();
    expect(sockets).toHaveLength(2);
  });

  it('backs off after consecutive failures and starts over after a successful open', async () => {
    const { manager, sockets, last } = setup(() => 0.5);
    manager.connect();
    last().drop(); // refused before opening
    const appearedAfter: number[] = [];
    for (let attempt = 0; attempt < 9; attempt++) {
      const before = sockets.length;
      let waited = 0;
      while (sockets.length === before) {
        await vi.advanceTimersByTimeAsync(5);
        waited += 5;
      }
      appearedAfter.push(waited);
      last().drop();
    }
    expect(appearedAfter[0]).toBeLessThanOrEqual(30);
    for (let i = 1; i < appearedAfter.length; i++) expect(appearedAfter[i]).toBeGreaterThanOrEqual(appearedAfter[i - 1]);
    expect(appearedAfter[appearedAfter.length - 1]).toBeGreaterThanOrEqual(BACKOFF_CAP_MS * 0.75);
    expect(Math.max(...appearedAfter)).toBeLessThanOrEqual(BACKOFF_CAP_MS + 5);

    await vi.advanceTimersByTimeAsync(BACKOFF_CAP_MS);
    last().accept();
    last().drop();
    await vi.advanceTimersByTimeAsync(30);
    expect(manager.state).toBe('connecting');
  });

  it('fetches again after a re-connection but not after the first connection of a start', async () => {
    const { manager, hooks, last } = setup();
    manager.connect();
    last().accept();
    expect(hooks.onReconnected).not.toHaveBeenCalled();
    last().drop();
    await vi.advanceTimersByTimeAsync(30);
    last().accept();
    expect(hooks.onReconnected).toHaveBeenCalledTimes(1);
    manager.stop();
    await vi.advanceTimersByTimeAsync(0);
    manager.connect(); // a new start (login again)
    last().accept();
    expect(hooks.onReconnected).toHaveBeenCalledTimes(1);
  });

  it('a stop while a retry waits leaves no connection', async () => {
    const { manager, sockets, last } = setup();
    manager.connect();
    last().accept();
    last().drop();
    await vi.advanceTimersByTimeAsync(0);
    expect(manager.state).toBe('waiting');
    manager.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(1);
    expect(manager.state).toBe('stopped');
  });

  it('reconnects at once when the browser is back online', async () => {
    const { manager, sockets, online, last } = setup();
    manager.connect();
    for (let i = 0; i < 6; i++) {
      last().drop();
      await vi.advanceTimersByTimeAsync(BACKOFF_CAP_MS);
    }
    last().drop();
    await vi.advanceTimersByTimeAsync(0);
    const before = sockets.length;
    online.dispatchEvent(new Event('online'));
    expect(sockets).toHaveLength(before + 1);
    manager.stop();
    online.dispatchEvent(new Event('online'));
    expect(sockets).toHaveLength(before + 1);
  });

  it('an older socket that closes late does not trigger a retry', async () => {
    const { manager, sockets } = setup();
    manager.connect();
    const first = sockets[0];
    manager.connect();
    first.onclose?.({});
    await vi.advanceTimersByTimeAsync(1000);
    expect(sockets).toHaveLength(2);
  });
});

describe('page-wide helpers', () => {
  it('connects only with a token and binds the logged-in user', () => {
    const { manager, sockets, last } = setup();
    const onMessage = vi.fn();
    connectSocket({ uid: 42, token: null, onMessage }, manager);
    expect(sockets).toHaveLength(0);
    connectSocket({ uid: 42, token: 't', onMessage }, manager);
    last().accept();
    expect(decodeSentBody(last().sent[0]).data.uid).toBe('42');
    sendBufferTag(null, manager);
    expect(last().sentKeys()).toEqual(['client_bind', 'client_remove_tag']);
    stopConnect(manager);
    expect(manager.manualStop).toBe(true);
  });

  it('reports every accepted bind, so records pushed before it are fetched from the offline list', () => {
    const { manager, last } = setup();
    const onBound = vi.fn();
    connectSocket({ uid: 42, token: 't', onMessage: vi.fn(), onBound }, manager);
    last().accept();
    last().push(encodeReply({ key: 'client_bind', code: '403', message: '', timestamp: 0, data: {} }));
    expect(onBound).not.toHaveBeenCalled();
    last().push(encodeReply({ key: 'client_bind', code: '200', message: '', timestamp: 0, data: {} }));
    expect(onBound).toHaveBeenCalledTimes(1);
    stopConnect(manager);
  });

  it.each([
    ['ws://h:1', 'abc', 'ws://h:1/?token=abc'],
    ['ws://h:1/push?v=2', 'abc', 'ws://h:1/push?v=2&token=abc'],
    ['ws://h:1', 'a b+/=&?#é', 'ws://h:1/?token=a%20b%2B%2F%3D%26%3F%23%C3%A9'],
    ['ws://h:1', null, 'ws://h:1'],
  ])('the push URL %s carries the token %s', (base, token, url) => {
    expect(pushUrlWithToken(base, token)).toBe(url);
  });

  it("opens the page's socket with the session token, on every retry, and forgets it when stopped", async () => {
    const opened: FakeSocket[] = [];
    vi.stubGlobal(
      'WebSocket',
      class extends FakeSocket {
        constructor(url: string) {
          super(url);
          opened.push(this);
        }
      },
    );
    try {
      const withToken = `${siteinfo.ovix_host}/?token=s%2Bcret%26x`;
      connectSocket({ uid: 42, token: 's+cret&x', onMessage: vi.fn() });
      expect(opened.map((s) => s.url)).toEqual([withToken]);
      opened[0].accept();
      opened[0].drop();
      await vi.advanceTimersByTimeAsync(60_000);
      expect(opened.map((s) => s.url)).toEqual([withToken, withToken]);

      stopConnect();
      RUDPushManager.manualStop = false;
      RUDPushManager.connect();
      expect(opened[opened.length - 1].url).toBe(siteinfo.ovix_host);
    } finally {
      stopConnect();
      vi.unstubAllGlobals();
    }
  });
});

describe('reconnect delays', () => {
  it.each([
    [0, 0, 15],
    [0, 0.999, 30],
    [1, 0, 250],
    [1, 0.999, 500],
    [2, 0.5, 750],
    [20, 0, BACKOFF_CAP_MS / 2],
    [20, 0.999, BACKOFF_CAP_MS],
  ])('after %i failures with random %f: about %i ms', (failures, random, expected) => {
    expect(reconnectDelay(failures, () => random)).toBeCloseTo(expected, -2);
  });
});

describe('browser identification and device id', () => {
  it.each([
    [CHROME_UA, 'Chrome', '102.0.5005.115'],
    ['Mozilla/5.0 (X11; Linux) Gecko/20100101 Firefox/115.0', 'Firefox', '115.0'],
    ['Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)', 'IE', '8.0'],
    ['Opera/9.80 (X11; Linux) Presto/2.12 Version/12.16', 'Opera', '9.80'],
    ['Mozilla/5.0 (Macintosh) AppleWebKit/605 (KHTML) Version/16.5 Safari/605.1.15', 'Safari', '16.5'],
    ['curl/8.0', 'Other', '1.0.0'],
    ['Mozilla/5.0 Chrome', 'Other', '1.0.0'],
  ])('%s', (ua, name, version) => {
    expect(getBrowser(ua)).toEqual({ name, version });
  });

  it('makes 32 hex digits with the version and variant marks', () => {
    for (const random of [() => 0, () => 0.999, Math.random]) {
      const id = generateUUID(Date.now(), random);
      expect(id).toMatch(/^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$/);
    }
  });
});
