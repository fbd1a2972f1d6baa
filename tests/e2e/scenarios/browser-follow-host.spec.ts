// The in-app browser inside the host follows its page: links and pushState move the address that reload and
// 用系统浏览器打开 use, target=_blank opens a new tab, mailto: goes to the desktop's handler, and
// hiding and showing the window keeps the page where it was.
import { test, expect, type Page } from '@playwright/test';
import { createServer, type Server } from 'node:http';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { invoke, startHost, type RunningHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { LIN } from '../support/chat';
import { startXvfb } from '../support/xvfb';

const PAGE = `<!doctype html><title>起点</title>
<a id="next" href="/second">next</a>
<button id="push" onclick="history.pushState({}, '', '/pushed'); document.title = '推进'">push</button>
<a id="blank" href="/third" target="_blank">blank</a>
<a id="mail" href="mailto:someone@example.com">mail</a>
<input id="field">`;

function servePages(): Promise<{ server: Server; base: string }> {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(req.url === '/first' || req.url === '/second' ? PAGE : `<!doctype html><title>页</title><p>${req.url}</p>`);
  });
  return new Promise((done) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      done({ server, base: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}` });
    }),
  );
}

async function childPage(host: RunningHost, url: string): Promise<Page> {
  let found: Page | undefined;
  await expect
    .poll(() => (found = host.browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === url)) !== undefined, {
      timeout: 30_000,
    })
    .toBe(true);
  return found!;
}

test('the browser follows its page, opens new tabs, hands mailto to the desktop and keeps the page when hidden', async () => {
  test.setTimeout(240_000);
  const pages = await servePages();
  const server = await startDevserver({ demo: true });
  // The desktop's opener records what it was given.
  const bin = mkdtempSync(join(tmpdir(), 'ovix-opener-'));
  const opened = join(bin, 'opened.txt');
  writeFileSync(opened, '');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const openedUrls = () => readFileSync(opened, 'utf8').split('\n').filter(Boolean);
  // The desktop's opener is reached through the display's platform services.
  const xvfb = await startXvfb();
  const host = await startHost({
    apiBase: server.apiBase,
    pushUrl: server.pushUrl,
    display: xvfb.display,
    env: { PATH: `${bin}:${process.env.PATH}` },
  });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await login.evaluate(() => localStorage.setItem('ovix_startup_update_checked_at', String(Date.now())));
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });

    // Any web link clicked in the main window opens in the browser page.
    await main.evaluate((href) => {
      const link = Object.assign(document.createElement('a'), { href, id: 'e2e-link', textContent: 'go' });
      document.body.append(link);
    }, `${pages.base}/first`);
    await main.locator('#e2e-link').click();
    const address = main.getByTestId('browser-address');
    await expect(address).toHaveValue(`${pages.base}/first`);

    let child = await childPage(host, `${pages.base}/first`);
    await child.locator('#next').click();
    await expect(address).toHaveValue(`${pages.base}/second`);
    child = await childPage(host, `${pages.base}/second`);
    await child.locator('#push').click();
    await expect(address).toHaveValue(`${pages.base}/pushed`);
    await expect(main.getByTestId('browser-tab')).toHaveText(['推进']);
    await main.getByTestId('browser-open-outside').click();
    await expect.poll(openedUrls).toEqual([`${pages.base}/pushed`]);

    await child.locator('#mail').click();
    await expect.poll(openedUrls).toEqual([`${pages.base}/pushed`, 'mailto:someone@example.com']);
    expect(child.url()).toBe(`${pages.base}/pushed`);

    // Hidden and shown again, the page is the same one, with what was typed into it.
    await child.locator('#field').fill('还在这里');
    await invoke(main, 'shell:window_hide');
    expect(await host.launchSecond()).toBe(0);
    await expect.poll(async () => ((await invoke(main, 'shell:window_list')) as any).value?.[0]?.visible).toBe(true);
    await main.waitForTimeout(1000); // past the page's restore passes
    expect(await child.locator('#field').inputValue()).toBe('还在这里');
    await expect(address).toHaveValue(`${pages.base}/pushed`);

    await child.locator('#blank').click();
    await expect(main.getByTestId('browser-tab')).toHaveCount(2);
    await expect(address).toHaveValue(`${pages.base}/third`);
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
    pages.server.close();
    rmSync(bin, { recursive: true, force: true });
  }
});
