// A push address the scenario can switch off and on: while on, every connection is relayed to the reference
// server's push port; off, open connections are cut and new ones refused, as when the push server is down.
// Pages are pointed at it by `viaPushProxy`, which rewrites the push URL the served page is given.
import { createServer, connect, type Server, type Socket } from 'node:net';
import type { BrowserContext } from '@playwright/test';

export interface PushProxy {
  url: string;
  /** Connections accepted since the last `start`, with the time of the first one. */
  accepted(): { count: number; firstAt: number | null };
  stop(): Promise<void>;
  start(): Promise<void>;
  close(): Promise<void>;
}

export async function startPushProxy(target: string): Promise<PushProxy> {
  const { hostname, port: targetPort } = new URL(target);
  const open = new Set<Socket>();
  let server: Server | null = null;
  let port = 0;
  let count = 0;
  let firstAt: number | null = null;

  const listen = () =>
    new Promise<void>((resolve, reject) => {
      const s = createServer((client) => {
        count++;
        firstAt ??= Date.now();
        const upstream = connect(Number(targetPort), hostname);
        for (const socket of [client, upstream]) {
          open.add(socket);
          socket.on('close', () => open.delete(socket));
          socket.on('error', () => undefined);
        }
        client.pipe(upstream).pipe(client);
        client.on('close', () => upstream.destroy());
        upstream.on('close', () => client.destroy());
      });
      s.once('error', reject);
      s.listen(port, '127.0.0.1', () => {
        port = (s.address() as { port: number }).port;
        server = s;
        resolve();
      });
    });

  const stop = async () => {
    const s = server;
    server = null;
    for (const socket of open) socket.destroy();
    if (s) await new Promise<void>((resolve) => s.close(() => resolve()));
  };

  await listen();
  return {
    url: `ws://127.0.0.1:${port}`,
    accepted: () => ({ count, firstAt }),
    stop,
    start: async () => {
      count = 0;
      firstAt = null;
      await listen();
    },
    close: stop,
  };
}

/** Gives the pages of the context the proxy's address as their push URL. */
export async function viaPushProxy(context: BrowserContext, proxy: PushProxy): Promise<void> {
  await context.addInitScript((url) => {
    let config: unknown;
    Object.defineProperty(window, '__OVIX_CONFIG__', {
      configurable: true,
      get: () => config,
      set: (value: Record<string, unknown>) => (config = { ...value, pushUrl: url }),
    });
  }, proxy.url);
}
