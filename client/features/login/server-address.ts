// The server the login page connects to: shown, changed and checked before anyone logs in. Inside the desktop
// host the choice goes to the host's configuration (every window opened afterwards uses it); in a plain browser
// it stays in local storage. Either way this page uses it at once.
import { invoke, isInDesktopHost } from '@/features/host';
import { SERVER_ADDRESS_KEY, siteinfo, useServerAddress } from '@/config/siteinfo';
import { Storage } from '@/features/shell/storage';

interface ServerAddress {
  apiBase: string;
  pushUrl: string;
}

const CHECK_TIMEOUT_MS = 5_000;

export function currentServerAddress(): ServerAddress {
  return { apiBase: siteinfo.baseUrl, pushUrl: siteinfo.ovix_host };
}

function isAddress(text: string, schemes: string[]): boolean {
  try {
    const url = new URL(text);
    return schemes.includes(url.protocol) && url.hostname !== '' && !url.username && !url.password;
  } catch {
    return false;
  }
}

const tidy = (address: ServerAddress): ServerAddress => ({
  apiBase: address.apiBase.trim().replace(/\/+$/, ''),
  pushUrl: address.pushUrl.trim().replace(/\/+$/, ''),
});

export function serverAddressError(address: ServerAddress): string | null {
  const { apiBase, pushUrl } = tidy(address);
  if (!isAddress(apiBase, ['http:', 'https:'])) return '服务器地址应以 http:// 或 https:// 开头，例如 https://im.example.com';
  if (!isAddress(pushUrl, ['ws:', 'wss:'])) return '推送地址应以 ws:// 或 wss:// 开头，例如 wss://im.example.com/push';
  return null;
}

export interface ServerProbe {
  /** Resolves when the API server answers at all (any status), rejects when nothing answers. */
  api(url: string, signal: AbortSignal): Promise<unknown>;
  /** Resolves when a WebSocket to the push server opens. */
  push(url: string, signal: AbortSignal): Promise<unknown>;
}

const browserProbe: ServerProbe = {
  // No CORS needed: an opaque answer still proves that a server is there.
  api: (url, signal) => fetch(url + '/app/update.json', { mode: 'no-cors', cache: 'no-store', signal }),
  push: (url, signal) =>
    new Promise((resolve, reject) => {
      const socket = new WebSocket(url);
      const stop = () => {
        socket.onopen = socket.onerror = null;
        socket.close();
      };
      signal.addEventListener('abort', () => (stop(), reject(new Error('timeout'))));
      socket.onopen = () => (stop(), resolve(null));
      socket.onerror = () => (stop(), reject(new Error('refused')));
    }),
};

// Gives up after the time-out even if the probe ignores its abort signal.
async function answers(probe: (signal: AbortSignal) => Promise<unknown>, timeoutMs: number): Promise<boolean> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new Error('timeout'));
    }, timeoutMs);
  });
  try {
    await Promise.race([probe(controller.signal), timeout]);
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

/** Checks both addresses and, when both servers answer, keeps them. Answers the error to show, or null. */
export async function changeServerAddress(
  wanted: ServerAddress,
  probe: ServerProbe = browserProbe,
  timeoutMs = CHECK_TIMEOUT_MS,
): Promise<string | null> {
  const complaint = serverAddressError(wanted);
  if (complaint) return complaint;
  const address = tidy(wanted);
  const [apiOk, pushOk] = await Promise.all([
    answers((signal) => probe.api(address.apiBase, signal), timeoutMs),
    answers((signal) => probe.push(address.pushUrl, signal), timeoutMs),
  ]);
  if (!apiOk) return `服务器 ${address.apiBase} 没有应答，请检查地址和网络`;
  if (!pushOk) return `推送服务器 ${address.pushUrl} 没有应答，请检查地址和网络`;
  try {
    if (isInDesktopHost()) await invoke('set_server_address', { ...address });
    else Storage.set(SERVER_ADDRESS_KEY, JSON.stringify(address));
  } catch (e) {
    return String(e);
  }
  useServerAddress(address);
  return null;
}
