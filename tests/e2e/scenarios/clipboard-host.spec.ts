// Copying inside the host under a real X display (and the main window's title there): "复制" in the app puts the text on the system clipboard (read
// back with xclip) and says "复制成功"; a page of another origin in a child web view cannot write it.
import { test, expect, type Page } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { CHEN, LIN } from '../support/chat';
import { startXvfb } from '../support/xvfb';

function xClipboard(display: string): string {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { env: { ...process.env, DISPLAY: display }, timeout: 5000 }).toString();
  } catch {
    return ''; // nobody owns the selection
  }
}

/** The titles of the display's top-level windows, as the window manager would show them. */
function windowTitles(display: string): string[] {
  const env = { ...process.env, DISPLAY: display };
  const tree = execFileSync('xwininfo', ['-root', '-children'], { env, timeout: 5000 }).toString();
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  return ids.flatMap((id) => {
    const line = execFileSync('xprop', ['-id', id, '_NET_WM_NAME'], { env, timeout: 5000 }).toString();
    const title = /= "(.*)"/.exec(line);
    return title ? [title[1]] : [];
  });
}

function serveForeignPage(): Promise<{ server: Server; url: string }> {
  return new Promise((done) => {
    const server = createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>foreign</title><p>not the app</p>');
    });
    server.listen(0, '127.0.0.1', () => done({ server, url: `http://127.0.0.1:${(server.address() as { port: number }).port}/` }));
  });
}

test('复制 puts the text on the system clipboard with "复制成功"; a foreign page cannot write it', async () => {
  test.setTimeout(120_000);
  const server = await startDevserver({ demo: true });
  const foreign = await serveForeignPage();
  const xvfb = await startXvfb();
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, display: xvfb.display });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
    // The product's name, once and written one way, is the main window's title.
    expect(windowTitles(xvfb.display)).toContain('澜歌 IM+');

    await main.getByTestId('menu-contact').click();
    // 林晓 keeps 陈默 under the alias "老陈".
    await main.getByTestId('contact-person').filter({ hasText: '老陈' }).first().click();
    await expect(main.getByTestId('profile-name')).toHaveText('老陈');
    await main.getByTestId('profile-copy-id').click();
    await expect(main.locator('.el-message--success')).toContainText('复制成功');
    await expect.poll(() => xClipboard(xvfb.display)).toBe(String(CHEN.id));

    // A web page in a child view of the same window is not given the clipboard: its write is refused and the
    // clipboard keeps the ID. (A copy the user starts there with the copy command works as in any browser.)
    const windowLabel = await main.evaluate(() => (window as any).__OVIX_BRIDGE__.label);
    expect(
      await invoke(main, 'shell:webview_create', { windowLabel, label: 'foreign_clip_e2e', url: foreign.url, x: 0, y: 0, width: 300, height: 200 }),
    ).toEqual({ ok: true, value: null });
    let page: Page | undefined;
    await expect
      .poll(() => (page = host.browser.contexts().flatMap((c) => c.pages()).find((p) => p.url() === foreign.url)) !== undefined)
      .toBe(true);
    await page!.waitForLoadState('load');
    const attempt = await page!.evaluate(() => navigator.clipboard.writeText('foreign').then(() => 'written', (e) => String(e.name)));
    expect(attempt).toBe('NotAllowedError');
    expect(xClipboard(xvfb.display)).toBe(String(CHEN.id));
    await invoke(main, 'shell:webview_close', { label: 'foreign_clip_e2e' });
  } finally {
    await host.stop();
    xvfb.stop();
    foreign.server.close();
    await server.stop();
  }
});
