// A second login elsewhere ends the first session with the "登录提示" dialog.
import { test, expect } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { launchChromium, logIn, storedItems } from '../support/session';

test('logging in on another device forces the first one out', async () => {
  const server = await startDevserver({ demo: true });
  const browser = await launchChromium();
  try {
    // Two contexts are two devices: separate storage, separate device ids.
    const first = await (await browser.newContext()).newPage();
    await first.goto(server.apiBase + '/login');
    await logIn(first, '13800000003');
    // Wait until the first device's push connection is bound before the second one logs in.
    await expect.poll(() => first.evaluate(() => localStorage.getItem('account')), { timeout: 15_000 }).toBeTruthy();

    const second = await (await browser.newContext()).newPage();
    await second.goto(server.apiBase + '/login');
    await logIn(second, '13800000003');

    const dialog = first.locator('.ovix-forced-logout');
    await expect(dialog).toBeVisible({ timeout: 15_000 });
    await expect(dialog).toContainText('登录提示');
    await expect(dialog).toContainText(/您的账号\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}在另外一台设备.*上登陆了/);
    await dialog.getByRole('button', { name: '确定' }).click();
    await expect(first.getByTestId('login-page')).toBeVisible();
    expect(await storedItems(first, ['token'])).toEqual([null]);

    // The second device is unaffected.
    await expect(second.getByTestId('main-layout')).toBeVisible();
    await expect(second.locator('.ovix-forced-logout')).toHaveCount(0);
  } finally {
    await browser.close();
    await server.stop();
  }
});
