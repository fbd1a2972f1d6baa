// The remembered login inside the desktop host, kept in a real Secret Service on a private session bus: the
// keyring holds the phone and the password digest and nothing else of the login, the form comes back filled from
// it after a logout and a restart, unchecking the box empties it, and with no Secret Service the page says the
// password cannot be remembered and keeps the phone alone.
import { test, expect, type Page } from '@playwright/test';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startSessionBus } from '../support/dbus';
import { startDevserver, type Devserver } from '../support/devserver';
import { invoke, startHost, type RunningHost } from '../support/host';
import { startSecretService, type SecretService } from '../support/keyring';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { LIN } from '../support/chat';

const DIGEST = createHash('md5').update(DEMO_PASSWORD).digest('hex');
/** The host's entry: QtKeychain files it under the service as "server" and the key as "user". */
const ENTRY = ['server', 'com.harlume.ovix'] as const;

// Processes and directories to drop after each scenario, also when it timed out.
const cleanup: Array<() => unknown> = [];
test.afterEach(async () => {
  for (const step of cleanup.splice(0).reverse()) await step();
});

function tempDir(prefix: string): string {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  cleanup.push(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/** Where the host may write: its profile, and a home of its own where a settings-file fallback would land. */
interface HostDirs {
  profile: string;
  home: string;
}

function hostDirs(): HostDirs {
  return { profile: tempDir('ovix-keyring-profile-'), home: tempDir('ovix-keyring-home-') };
}

async function hostOn(server: Devserver, dirs: HostDirs, busAddress: string): Promise<RunningHost> {
  const host = await startHost({
    apiBase: server.apiBase,
    pushUrl: server.pushUrl,
    profileDir: dirs.profile,
    env: {
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      HOME: dirs.home,
      XDG_CONFIG_HOME: undefined,
      XDG_DATA_HOME: undefined,
      XDG_CACHE_HOME: undefined,
    },
  });
  cleanup.push(() => host.stop());
  return host;
}

async function loggedInMain(host: RunningHost): Promise<Page> {
  const main = await host.waitForPage('main', 30_000);
  await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 30_000 });
  return main;
}

async function logOut(main: Page): Promise<void> {
  await main.getByTestId('menu-setting').click();
  await main.getByTestId('settings-logout').click();
  await main.locator('.el-message-box').getByRole('button', { name: '退出', exact: true }).click();
}

/** Every file under `dir` that holds one of the texts, as ASCII or UTF-16 (how web storage may keep strings). */
function filesHolding(dir: string, texts: string[]): string[] {
  const needles = texts.flatMap((t) => [Buffer.from(t, 'latin1'), Buffer.from(t, 'utf16le')]);
  const found: string[] = [];
  const walk = (path: string) => {
    const stat = statSync(path, { throwIfNoEntry: false });
    if (!stat) return; // removed while walking
    if (stat.isDirectory()) return readdirSync(path).forEach((name) => walk(join(path, name)));
    if (!stat.isFile()) return;
    const content = readFileSync(path);
    if (needles.some((needle) => content.includes(needle))) found.push(path);
  };
  walk(dir);
  return found;
}

/** `phoneKept`: without a keyring the phone alone (no secret) may stay in local storage. */
async function expectNothingKeptInTheClear(page: Page, dirs: HostDirs, phoneKept = false): Promise<void> {
  const stored = JSON.stringify(await page.evaluate(() => ({ ...localStorage })));
  expect(stored).not.toContain(DEMO_PASSWORD);
  expect(stored).not.toContain(DIGEST);
  if (!phoneKept) expect(stored).not.toContain('ovix_login_remember');
  expect([dirs.profile, dirs.home].flatMap((dir) => filesHolding(dir, [DEMO_PASSWORD, DIGEST]))).toEqual([]);
}

/** The remembered login as the keyring hands it out, or null when there is no entry. */
async function remembered(keyring: SecretService): Promise<unknown> {
  const items = await keyring.search(...ENTRY);
  if (items.length === 0) return null;
  expect(items).toHaveLength(1);
  const [item] = items;
  // Label and attributes are stored unencrypted: the digest must not be among them.
  expect(JSON.stringify([item.label, item.attributes])).not.toContain(DIGEST);
  const secret = item.attributes.type === 'base64' ? Buffer.from(item.secret, 'base64').toString() : item.secret;
  expect(secret).not.toContain(DEMO_PASSWORD);
  return JSON.parse(secret);
}

const form = (page: Page) => ({
  phone: page.getByPlaceholder('请输入手机号'),
  password: page.getByPlaceholder('请输入密码'),
  remember: page.getByTestId('login-remember').locator('input'),
});

test('a remembered login lives in the keyring only, fills the form after a logout and a restart, and unchecking clears it', async () => {
  test.setTimeout(240_000);
  const bus = await startSessionBus();
  cleanup.push(() => bus.stop());
  const keyring = await startSecretService(bus.address);
  cleanup.push(() => keyring.stop());
  const server = await startDevserver({ demo: true });
  cleanup.push(() => server.stop());
  const dirs = hostDirs();

  let host = await hostOn(server, dirs, bus.address);
  let login = await host.waitForPage('main_login', 30_000);
  await submitLogin(login, LIN.phone, DEMO_PASSWORD, true);
  let main = await loggedInMain(host);
  await expect.poll(() => remembered(keyring), { timeout: 15_000 }).toEqual({ phone: LIN.phone, digest: DIGEST });
  await expectNothingKeptInTheClear(main, dirs);

  // After a logout the form is filled from the keyring and logs in as it is.
  await logOut(main);
  login = await host.waitForPage('main_login', 30_000);
  await expect(form(login).phone).toHaveValue(LIN.phone);
  await expect(form(login).remember).toBeChecked();
  await login.getByTestId('login-submit').click();
  main = await loggedInMain(host);

  // So it is after a restart on the same profile and bus: the entry outlives the process.
  await logOut(main);
  await host.waitForPage('main_login', 30_000);
  await host.stop();
  host = await hostOn(server, dirs, bus.address);
  login = await host.waitForPage('main_login', 30_000);
  await expect(form(login).phone).toHaveValue(LIN.phone);
  await expect(form(login).remember).toBeChecked();
  await login.getByTestId('login-submit').click();
  main = await loggedInMain(host);
  await expectNothingKeptInTheClear(main, dirs);

  // Logging in with the box unchecked leaves nothing in the keyring, and nothing fills the form afterwards.
  await logOut(main);
  login = await host.waitForPage('main_login', 30_000);
  await expect(form(login).phone).toHaveValue(LIN.phone);
  await submitLogin(login, LIN.phone, DEMO_PASSWORD, false);
  main = await loggedInMain(host);
  await expect.poll(() => remembered(keyring), { timeout: 15_000 }).toBeNull();
  await logOut(main);
  login = await host.waitForPage('main_login', 30_000);
  // The page asked the keyring when it opened; once a later question is answered, so is the page's.
  expect(await invoke(login, 'load_login_credentials')).toEqual({ ok: true, value: null });
  await expect(form(login).phone).toHaveValue('');
  await expect(form(login).remember).not.toBeChecked();
  expect(host.exited()).toBe(false);
});

test('with a session bus but no Secret Service, a login still goes through, the page says the password cannot be remembered and keeps the phone', async () => {
  test.setTimeout(120_000);
  const bus = await startSessionBus();
  cleanup.push(() => bus.stop());
  const server = await startDevserver({ demo: true });
  cleanup.push(() => server.stop());
  const dirs = hostDirs();

  const host = await hostOn(server, dirs, bus.address);
  let login = await host.waitForPage('main_login', 30_000);
  await submitLogin(login, LIN.phone, DEMO_PASSWORD, true);
  const main = await loggedInMain(host);
  await expectNothingKeptInTheClear(main, dirs, true);

  await logOut(main);
  login = await host.waitForPage('main_login', 30_000);
  await expect(login.getByTestId('login-page')).toBeVisible();
  const answer = await invoke(login, 'load_login_credentials');
  expect(answer).toMatchObject({ ok: false, error: expect.stringContaining('读取登录信息失败') });
  await expect(login.getByTestId('login-no-keyring')).toHaveText('此系统没有可用的密钥环，无法记住密码，只会记住手机号');
  await expect(form(login).phone).toHaveValue(LIN.phone);
  await expect(form(login).password).toHaveValue('');
  await expect(form(login).remember).toBeChecked();
  expect(host.exited()).toBe(false);
});
