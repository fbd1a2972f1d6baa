// The in-app browser inside the host: a link in a chat opens a tab whose page (served on loopback by the test) is
// a child web view of the main window without the bridge; an update notice over the page hides the view while it
// is open; leaving the page removes every browser view.
import { test, expect, type Page } from '@playwright/test';
import { createServer, type Server } from 'node:http';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { invoke, startHost, type RunningHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { CHEN, LIN } from '../support/chat';
import { apiLogin, sendText } from '../support/peer';
import { startXvfb } from '../support/xvfb';

function servePages(): Promise<{ server: Server; base: string }> {
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>测试页</title><p id="where">${req.url}</p>`);
  });
  return new Promise((done) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      done({ server, base: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}` });
    }),
  );
}

async function browserViews(main: Page): Promise<string[]> {
  const answer = await invoke(main, 'shell:webview_list');
  if (!answer.ok) throw new Error(answer.error);
  return (answer.value as { label: string }[]).map((v) => v.label).filter((l) => l.startsWith('browser_page_'));
}

async function childPage(host: RunningHost, url: string): Promise<Page> {
  let found: Page | undefined;
  await expect
    .poll(() => (found = host.browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === url)) !== undefined, {
      timeout: 30_000, // a new web view reaches the debugger slowly on a busy machine
    })
    .toBe(true);
  return found!;
}

test('a link in a chat opens in a browser tab without the bridge; leaving the page closes the views', async () => {
  test.setTimeout(180_000);
  const pages = await servePages();
  const server = await startDevserver({ demo: true });
  const xvfb = await startXvfb();
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, display: xvfb.display });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    // The update notice below comes from the tray; the silent start-up check counts as done, so it cannot
    // bring a notice of its own at some moment of the scenario.
    await login.evaluate(() => localStorage.setItem('ovix_startup_update_checked_at', String(Date.now())));
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('conversation-list')).toBeVisible({ timeout: 20_000 });

    const token = await apiLogin(server.apiBase, CHEN.phone);
    await sendText(server.apiBase, token, LIN.id, `看看这个 ${pages.base}/first`);
    await main.locator(`[data-test="reply-item"][data-reply="chat:${CHEN.id}"]`).click();
    await main.getByTestId('message-item').locator(`a[href="${pages.base}/first"]`).click();

    await expect(main.getByTestId('internal-browser')).toBeVisible();
    await expect(main.getByTestId('browser-tab')).toHaveText(['127.0.0.1:' + pages.base.split(':').pop()]);
    await expect(main.getByTestId('browser-address')).toHaveValue(`${pages.base}/first`);
    const first = await childPage(host, `${pages.base}/first`);
    await expect(first.locator('#where')).toHaveText('/first');
    expect(await first.evaluate(() => [typeof (window as any).__OVIX_BRIDGE__, (window as any).__OVIX_DESKTOP__])).toEqual([
      'undefined',
      undefined,
    ]);
    expect(await browserViews(main)).toEqual(['browser_page_t1']);

    // The holder's place in the window is where the view sits.
    const holder = await main.getByTestId('browser-holder').boundingBox();
    const viewport = await first.evaluate(() => [innerWidth, innerHeight]);
    expect(viewport).toEqual([Math.round(holder!.width), Math.round(holder!.height)]);

    // An overlay (the update notice) hides the page's view; closing it shows the view again.
    mkdirSync(join(server.dataDir, 'update'), { recursive: true });
    writeFileSync(join(server.dataDir, 'update', 'update.json'), JSON.stringify({ version: '9.0.0' }));
    const visibility = () => first.evaluate(() => document.visibilityState);
    expect(await visibility()).toBe('visible');
    await main.evaluate(() => (window as any).__OVIX_BRIDGE__.emit('tray-check-update'));
    await expect(main.getByTestId('update-notice')).toBeVisible();
    await expect.poll(visibility).toBe('hidden');
    await main.getByTestId('update-close').click();
    await expect.poll(visibility).toBe('visible');

    // An address typed into the field replaces the tab's view; the tab keeps its label.
    await main.getByTestId('browser-address').fill(`${pages.base}/second`);
    await main.getByTestId('browser-address').press('Enter');
    await childPage(host, `${pages.base}/second`);
    expect(await browserViews(main)).toEqual(['browser_page_t1']);

    await main.getByTestId('browser-add-tab').click();
    await expect(main.getByTestId('browser-tab')).toHaveCount(2);
    await expect(main.getByTestId('browser-empty')).toBeVisible();

    await main.getByTestId('menu-chat').click();
    await expect(main.getByTestId('internal-browser')).toHaveCount(0);
    await expect.poll(() => browserViews(main)).toEqual([]);
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
    pages.server.close();
  }
});
