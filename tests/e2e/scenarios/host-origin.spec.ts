// A page of another origin inside the host (a child web view on a local http page) gets no bridge,
// and a call it forges on the raw transport is refused without running.
import { test, expect, type Page } from '@playwright/test';
import { createServer, type Server } from 'node:http';
import { invoke, startHost } from '../support/host';

const FOREIGN_PAGE = '<!doctype html><title>foreign</title><p>not the app</p>';

function serveForeignPage(): Promise<{ server: Server; url: string }> {
  return new Promise((done) => {
    const server = createServer((_, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(FOREIGN_PAGE);
    });
    server.listen(0, '127.0.0.1', () => {
      const address = server.address() as { port: number };
      done({ server, url: `http://127.0.0.1:${address.port}/` });
    });
  });
}

/** Speaks the web channel protocol by hand, as a hostile page could, and calls `name` through it. */
function forgeCall(page: Page, name: string, args: unknown) {
  return page.evaluate(
    ([name, args]) =>
      new Promise<unknown>((done) => {
        const transport = (window as any).qt?.webChannelTransport;
        if (!transport) return done({ transport: false });
        const timer = setTimeout(() => done({ transport: true, reply: null }), 3000);
        let methods: [string, number][] = [];
        let signals: [string, number][] = [];
        const find = (list: [string, number][], prefix: string) => list.find(([n]) => n.startsWith(prefix))![1];
        transport.onmessage = (event: { data: string }) => {
          const message = JSON.parse(event.data);
          if (message.type === 10 && message.id === 1) {
            methods = message.data.ovixHost.methods;
            signals = message.data.ovixHost.signals;
            transport.send(JSON.stringify({ type: 7, object: 'ovixHost', signal: find(signals, 'commandReplied') }));
            transport.send(
              JSON.stringify({ type: 6, object: 'ovixHost', method: find(methods, 'invoke'), args: [1, name, JSON.stringify(args)], id: 2 }),
            );
          } else if (message.type === 1) {
            clearTimeout(timer);
            done({ transport: true, reply: message.args });
          }
        };
        transport.send(JSON.stringify({ type: 3, id: 1 }));
      }),
    [name, args] as const,
  );
}

test('a page of another origin has no bridge and its forged calls are refused', async () => {
  const { server, url } = await serveForeignPage();
  const host = await startHost();
  try {
    const app = await host.mainPage();
    const windowLabel = await app.evaluate(() => (window as any).__OVIX_BRIDGE__.label);
    expect(
      await invoke(app, 'shell:webview_create', { windowLabel, label: 'browser_page_e2e', url, x: 0, y: 0, width: 400, height: 300 }),
    ).toEqual({ ok: true, value: null });

    let foreign: Page | undefined;
    await expect
      .poll(() => {
        foreign = host.browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === url);
        return !!foreign;
      })
      .toBe(true);
    await foreign!.waitForLoadState('load');
    expect(
      await foreign!.evaluate(() => [typeof (window as any).__OVIX_BRIDGE__, typeof (window as any).__OVIX_DESKTOP__, typeof (window as any).__OVIX_CONFIG__]),
    ).toEqual(['undefined', 'undefined', 'undefined']);

    const forged = (await forgeCall(foreign!, 'shell:window_create', { options: { label: 'forged', url: '/' } })) as any;
    // Every web view carries the transport, so the host's own check is what refuses the call.
    expect(forged.transport).toBe(true);
    expect(forged.reply).toEqual([1, false, expect.stringContaining('拒绝调用')]);
    const windows = await invoke(app, 'shell:window_list');
    expect((windows as any).value.map((w: { label: string }) => w.label)).not.toContain('forged');

    expect(await invoke(app, 'shell:webview_close', { label: 'browser_page_e2e' })).toEqual({ ok: true, value: null });
  } finally {
    await host.stop();
    server.close();
  }
});
