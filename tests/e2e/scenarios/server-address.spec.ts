// The login page's 服务器设置: the address in use is shown, a server that does not answer is refused with a clear
// error, and a server that answers is kept for the windows after login, in a browser and in the host (where the
// host's configuration file is where it starts from and where the choice goes).
import { test, expect, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver, type Devserver } from '../support/devserver';
import { freePort, startHost } from '../support/host';
import { DEMO_PASSWORD, launchChromium, logIn, submitLogin, toast } from '../support/session';

let served: Devserver; // serves the page; has nobody who could log in
let other: Devserver; // the demo people live here
const cleanup: (() => Promise<void> | void)[] = [];

test.beforeAll(async () => {
  [served, other] = await Promise.all([startDevserver(), startDevserver({ demo: true })]);
});
test.afterAll(async () => {
  for (const step of cleanup.reverse()) await step();
  await Promise.all([served?.stop(), other?.stop()]);
});

async function chooseServer(page: Page, apiBase: string, pushUrl: string): Promise<void> {
  await page.getByTestId('server-api').fill(apiBase);
  await page.getByTestId('server-push').fill(pushUrl);
  await page.getByTestId('server-save').click();
}

/** Refuses a dead address with an error naming it, then keeps `other`. */
async function switchToOther(page: Page, shown: { apiBase: string; pushUrl: string }): Promise<void> {
  await page.getByTestId('server-settings').click();
  await expect(page.getByTestId('server-api')).toHaveValue(shown.apiBase);
  await expect(page.getByTestId('server-push')).toHaveValue(shown.pushUrl);

  const dead = `http://127.0.0.1:${await freePort()}`;
  await chooseServer(page, dead, other.pushUrl);
  await expect(page.getByTestId('server-error')).toHaveText(`服务器 ${dead} 没有应答，请检查地址和网络`, { timeout: 10_000 });
  await chooseServer(page, other.apiBase, `ws://127.0.0.1:${await freePort()}`);
  await expect(page.getByTestId('server-error')).toContainText('推送服务器', { timeout: 10_000 });
  await chooseServer(page, 'im.example.com', other.pushUrl);
  await expect(page.getByTestId('server-error')).toContainText('http:// 或 https://');

  await chooseServer(page, other.apiBase + '/', other.pushUrl);
  await expect(toast(page, '服务器地址已保存')).toBeVisible({ timeout: 10_000 });
  await expect(page.getByTestId('server-form')).toBeHidden();
}

test('in a browser the chosen server is used for login and kept over a reload', async () => {
  const browser = await launchChromium();
  cleanup.push(() => browser.close());
  const page = await browser.newPage();
  await page.goto(served.apiBase + '/');
  await switchToOther(page, served);

  await logIn(page, '13800000001');
  await page.reload();
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem('ovix_server_address')!))).toEqual({
    apiBase: other.apiBase,
    pushUrl: other.pushUrl,
  });
});

test('in the host the configured server is shown, and the chosen one is written back and used after login', async () => {
  const home = mkdtempSync(join(tmpdir(), 'ovix-server-config-'));
  cleanup.push(() => rmSync(home, { recursive: true, force: true }));
  const configFile = join(home, 'ovix-im/ovix-im.conf');
  mkdirSync(join(home, 'ovix-im'));
  writeFileSync(configFile, `[server]\napi_base=${served.apiBase}\npush_url=${served.pushUrl}\n`);

  // No address flags: both come from the user's configuration file.
  const host = await startHost({ env: { XDG_CONFIG_HOME: home } });
  cleanup.push(() => host.stop());
  const login = await host.waitForPage('main_login', 30_000);
  await switchToOther(login, served);
  expect(readFileSync(configFile, 'utf8')).toContain(`api_base=${other.apiBase}\n`);

  await submitLogin(login, '13800000001', DEMO_PASSWORD);
  const main = await host.waitForPage('main', 30_000);
  await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 30_000 });
  expect(await main.evaluate(() => (window as any).__OVIX_CONFIG__)).toEqual({
    apiBase: other.apiBase,
    pushUrl: other.pushUrl,
  });
});
