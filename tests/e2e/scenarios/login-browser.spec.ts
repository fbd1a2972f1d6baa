// Logging in and out in a plain browser served from the reference server's own origin.
import { test, expect, type Browser } from '@playwright/test';
import { createHash } from 'node:crypto';
import { startDevserver } from '../support/devserver';
import { DEMO_PASSWORD, launchChromium, logIn, submitLogin, toast, storedItems } from '../support/session';

let server: Awaited<ReturnType<typeof startDevserver>>;
let browser: Browser;

test.beforeAll(async () => {
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
});
test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

test('wrong password, then a remembered login that keeps the phone alone, logout and login again', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.apiBase + '/');
  await expect(page).toHaveURL(/\/login\?redirect=/);

  await submitLogin(page, '13800000001', 'not-the-password');
  await expect(toast(page, '密码错误')).toBeVisible();
  await expect(page.getByTestId('login-page')).toBeVisible();

  await page.getByPlaceholder('请输入手机号').fill('12800000001');
  await page.getByTestId('login-submit').click();
  await expect(toast(page, '手机号格式不正确')).toBeVisible();

  await logIn(page, '13800000001', DEMO_PASSWORD, true);
  await expect(page).toHaveURL(server.apiBase + '/');
  const stored = await page.evaluate(() => ({ ...localStorage }));
  const user = JSON.parse(stored.user);
  await expect(page.getByTestId('toolbar-name')).toHaveText(user.name);
  expect(stored[`${user.id}_WEB`]).toBe('true');
  // A browser keeps no secret of the login: neither the password nor its digest, which logs in just as well.
  const remembered = decodeURIComponent(Buffer.from(stored.ovix_login_remember, 'base64').toString());
  expect(JSON.parse(remembered)).toEqual({ telephone: '13800000001', password: '' });
  expect(JSON.stringify(stored)).not.toContain(DEMO_PASSWORD);
  expect(JSON.stringify(stored)).not.toContain(createHash('md5').update(DEMO_PASSWORD).digest('hex'));
  // The snapshot went into this user's own database.
  const friends = await page.evaluate(
    (uid) =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open('ovixWeb_' + uid);
        open.onsuccess = () => {
          const count = open.result.transaction('Users').objectStore('Users').count();
          count.onsuccess = () => resolve(count.result);
          count.onerror = () => reject(count.error);
        };
        open.onerror = () => reject(open.error);
      }),
    user.id,
  );
  expect(friends).toBeGreaterThan(0);

  // A restart keeps the session.
  await page.reload();
  await expect(page.getByTestId('main-layout')).toBeVisible();

  await page.getByTestId('menu-setting').click();
  await page.getByTestId('settings-logout').click();
  await page.locator('.el-message-box').getByRole('button', { name: '退出', exact: true }).click();
  await expect(page.getByTestId('login-page')).toBeVisible();
  expect(await storedItems(page, ['token', 'isLogin'])).toEqual([null, null]);

  // The remembered phone fills the form with its avatar; the password is typed (or offered by the browser).
  await expect(page.getByPlaceholder('请输入手机号')).toHaveValue('13800000001');
  await expect(page.getByPlaceholder('请输入密码')).toHaveValue('');
  await expect(page.getByTestId('login-remember').locator('input')).toBeChecked();
  await expect(page.getByTestId('login-avatar')).toBeVisible();
  await expect(page.getByPlaceholder('请输入密码')).toHaveAttribute('autocomplete', 'current-password');
  await page.getByPlaceholder('请输入密码').fill(DEMO_PASSWORD);
  await page.getByTestId('login-submit').click();
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
  await context.close();
});

test('a failed account-data fetch closes the overlay, says what failed and leaves the page usable', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  let failing = true;
  await page.route('**/account/data/second', (route) =>
    failing ? route.fulfill({ status: 500, body: 'down' }) : route.continue(),
  );
  await page.goto(server.apiBase + '/login');
  await submitLogin(page, '13800000002', DEMO_PASSWORD);
  await expect(toast(page, /获取账号数据失败/)).toBeVisible();
  await expect(page.locator('.el-loading-mask')).toHaveCount(0);
  await expect(page.getByTestId('login-page')).toBeVisible();

  failing = false;
  await page.getByTestId('login-submit').click();
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
  await context.close();
});

test('a handed-over token logs in without the form; an incomplete hand-over is refused', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.apiBase + '/login');
  await page.goto(server.apiBase + '/loginAuth?token=only-a-token');
  await expect(toast(page, '免登录信息不全/错误')).toBeVisible();
  await expect(page.getByTestId('login-page')).toBeVisible();

  const digest = createHash('md5').update(DEMO_PASSWORD).digest('hex');
  const answer = await (
    await page.request.post(`${server.apiBase}/user/login?telephone=${encodeURIComponent('+8613800000004')}&password=${digest}`)
  ).json();
  expect(answer.code).toBe(200);
  await page.goto(`${server.apiBase}/loginAuth?token=${encodeURIComponent(answer.token)}&uid=${answer.data.id}`);
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId('toolbar-name')).toHaveText(answer.data.name);
  await context.close();
});
