// A page of another origin inside the host (a child web view on a local http page) gets no bridge,
// and a call it forges on the raw transport is refused without running. An app window cannot be moved
// to a foreign page; a clicked link there opens outside; the logs keep the session token out.
import { test, expect, type Page } from '@playwright/test';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { invoke, startHost } from '../support/host';
import { startXvfb } from '../support/xvfb';

const FOREIGN_PAGE = '<!doctype html><title>foreign</title><p>not the app</p>';

function serveForeignPage(): Promise<{ server: Server; url: string; paths: string[] }> {
  const paths: string[] = [];
  return new Promise((done) => {
    const server = createServer((req, res) => {
      paths.push(req.url ?? '');
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end(FOREIGN_PAGE);
    });
    server.listen(0, '127.0.0.1', () => {
      const address = server.address() as { port: number };
      done({ server, url: `http://127.0.0.1:${address.port}/`, paths });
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
    // Not an in-app browser label: the client closes those views whenever its browser page is not shown.
    expect(
      await invoke(app, 'shell:webview_create', { windowLabel, label: 'foreign_page_e2e', url, x: 0, y: 0, width: 400, height: 300 }),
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

    // The in-app browser keeps browsing the web.
    await foreign!.evaluate((next) => (location.href = next), `${url}next`);
    await expect.poll(() => foreign!.url()).toBe(`${url}next`);

    expect(await invoke(app, 'shell:webview_close', { label: 'foreign_page_e2e' })).toEqual({ ok: true, value: null });
  } finally {
    await host.stop();
    server.close();
  }
});

test('an app window stays in the app, opens clicked links outside, and logs no token', async () => {
  const { server, url, paths } = await serveForeignPage();
  // The desktop's URL handler, recording what it was asked to open (the offscreen platform has none).
  const bin = mkdtempSync(join(tmpdir(), 'ovix-open-'));
  const opened = join(bin, 'opened');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const xvfb = await startXvfb();
  const host = await startHost({
    display: xvfb.display,
    env: { PATH: `${bin}:${process.env.PATH}`, QT_LOGGING_RULES: 'ovix.pageload.info=true' },
  });
  try {
    const app = await host.mainPage();
    const label: string = await app.evaluate(() => (window as any).__OVIX_BRIDGE__.label);

    // Clicked links: one of a scheme the desktop might launch a handler for, which never leaves; then a web
    // page, which opens outside through the allow-list.
    const links = { unknown: 'sftp://127.0.0.1/share?token=s3cr3t', web: `${url}outside?token=s3cr3t` };
    await app.evaluate((links) => {
      for (const [id, href] of Object.entries(links)) {
        const link = Object.assign(document.createElement('a'), { href, id: `e2e-${id}`, textContent: id });
        link.style.cssText = `position:fixed;left:0;top:${id === 'web' ? 40 : 0}px;z-index:99999;background:#fff`;
        // The client sends the web links its own pages show to the in-app browser; these keep their clicks to
        // themselves, so what is tested is the host's rule for a navigation left to the engine.
        link.addEventListener('click', (event) => event.stopPropagation());
        document.body.append(link);
      }
    }, links);
    await app.click('#e2e-unknown', { noWaitAfter: true, timeout: 5000 });
    await app.click('#e2e-web', { noWaitAfter: true, timeout: 5000 });
    await expect.poll(() => readFile(opened)).toBe(`${links.web}\n`);
    await expect.poll(() => host.output()).toContain(`navigation refused: ${label} sftp://127.0.0.1/share\n`);

    // A form sent to a foreign page would leave the window there with no way back.
    await app.evaluate((action) => {
      const form = Object.assign(document.createElement('form'), { method: 'post', action });
      document.body.append(form);
      form.submit();
    }, `${url}lure?token=s3cr3t`);
    await expect.poll(() => host.output()).toContain(`navigation refused: ${label} ${url}lure\n`);
    expect(app.url()).toMatch(/^ovix:\/\/app\//);

    // Nor does the window stay on an empty or a made-up page, whichever way the page asks: it comes back to the app.
    for (const target of ['about:blank', 'data:text/html,<p>x</p>']) {
      await app.evaluate((target) => void (location.href = target), target).catch(() => undefined);
      await app.waitForTimeout(300);
      await expect.poll(() => app.url(), { timeout: 15_000 }).toMatch(/^ovix:\/\/app\//);
      await app.evaluate((target) => void window.open(target, '_self'), target).catch(() => undefined);
      await app.waitForTimeout(300);
      await expect.poll(() => app.url(), { timeout: 15_000 }).toMatch(/^ovix:\/\/app\//);
    }
    await expect.poll(() => host.output()).toContain(`navigation refused: ${label} about:blank`);
    await expect.poll(async () => (await invoke(app, 'get_app_version').catch(() => null))?.ok, { timeout: 15_000 }).toBe(true);
    expect(await invoke(app, 'get_app_version')).toEqual({ ok: true, value: '3.2.0' });

    // The engine's console messages quote the push socket's URL, token included.
    await app.evaluate(() => console.error('WebSocket connection to ws://127.0.0.1:9/push?token=s3cr3t failed'));
    await expect.poll(() => host.output()).toContain('push?token=<redacted>');
    expect(host.output()).toContain(`page loaded: ${label} ovix://app/`);
    expect(host.output()).not.toContain('s3cr3t');
    expect(paths.filter((p) => p.startsWith('/lure') || p.startsWith('/outside'))).toEqual([]);
    expect(readFile(opened)).toBe(`${links.web}\n`);
  } finally {
    await host.stop();
    xvfb.stop();
    server.close();
    rmSync(bin, { recursive: true, force: true });
  }
});

function readFile(path: string): string | null {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}
