// Browser steps shared by the login and shell scenarios: a Debian Chromium, and logging a demo user in.
import { chromium, expect, type Browser, type Page } from '@playwright/test';

export const DEMO_PASSWORD = 'ovix1234';

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless=new',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
      // A generated microphone and camera that need no permission prompt, for voice clips and calls.
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
    ],
  });
}

/** Fills the login page and submits it; does not wait for the outcome. */
export async function submitLogin(page: Page, phone: string, password: string, remember = false): Promise<void> {
  await expect(page.getByTestId('login-page')).toBeVisible();
  await page.getByPlaceholder('请输入手机号').fill(phone);
  await page.getByPlaceholder('请输入密码').fill(password);
  const box = page.getByTestId('login-remember').locator('input');
  if ((await box.isChecked()) !== remember) await page.getByText('记住账号密码').click();
  await page.getByTestId('login-submit').click();
}

/** Logs in from the login page and waits for the main layout. */
export async function logIn(page: Page, phone: string, password = DEMO_PASSWORD, remember = false): Promise<void> {
  await submitLogin(page, phone, password, remember);
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
}

/** The error toast currently shown. */
export const toast = (page: Page, text: string | RegExp) => page.locator('.el-message').filter({ hasText: text });

/**
 * Reads local storage items after a logout. The browser build reloads the page right after showing the login
 * page, so a read can land in the middle of that navigation; it is tried again once the new page has loaded.
 */
export async function storedItems(page: Page, keys: string[]): Promise<(string | null)[]> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await page.evaluate((names) => names.map((name) => localStorage.getItem(name)), keys);
    } catch (e) {
      if (attempt >= 5 || !/context was destroyed|navigat/i.test(String(e))) throw e;
      await page.waitForLoadState('load').catch(() => undefined);
    }
  }
}
