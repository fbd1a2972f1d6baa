// Inside the desktop host: the login window hands over to exactly one main window, and the close dialog
// remembers its answer ("ovix_close_action").
import { test, expect, type Page } from '@playwright/test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';

type WindowRecord = { label: string; visible: boolean };

async function windowList(page: Page): Promise<WindowRecord[]> {
  const outcome = await invoke(page, 'shell:window_list');
  return outcome.ok ? (outcome.value as WindowRecord[]) : [];
}

const mainFamily = (list: WindowRecord[]) => list.filter((w) => w.label.includes('main')).map((w) => [w.label, w.visible]);

test('login hands over to one main window, and the close dialog remembers tray and exit', async () => {
  const server = await startDevserver({ demo: true });
  const profileDir = mkdtempSync(join(tmpdir(), 'ovix-shell-profile-'));
  let host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, profileDir });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await expect.poll(async () => mainFamily(await windowList(login))).toEqual([['main_login', true]]);
    await submitLogin(login, '13800000001', DEMO_PASSWORD);

    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
    await expect.poll(async () => mainFamily(await windowList(main))).toEqual([['main', true]]);
    // The session came through the URL; the pin button exists only inside the host.
    await expect(main.getByTestId('toolbar-name')).not.toBeEmpty();
    await expect(main.getByTestId('toolbar-pin')).toHaveAttribute('title', '置顶');

    // First close: the dialog; remember "最小化到托盘".
    await main.getByTestId('win-close').click();
    const dialog = main.locator('.ovix-close-dialog');
    await expect(dialog).toBeVisible();
    await expect(dialog).toContainText('请选择最小化到系统托盘，或直接退出程序。');
    await dialog.getByText('记住我的选择，下次不再提示').click();
    await main.getByTestId('close-tray').click();
    await expect.poll(async () => mainFamily(await windowList(main))).toEqual([['main', false]]);
    expect(await main.evaluate(() => localStorage.getItem('ovix_close_action'))).toBe('tray');

    // Next close hides at once, without asking.
    await invoke(main, 'shell:window_show');
    await expect.poll(async () => mainFamily(await windowList(main))).toEqual([['main', true]]);
    await main.getByTestId('win-close').click();
    await expect.poll(async () => mainFamily(await windowList(main))).toEqual([['main', false]]);
    await expect(dialog).toBeHidden();

    // Forget the choice, then remember "退出程序": the process ends now.
    await main.evaluate(() => localStorage.removeItem('ovix_close_action'));
    await invoke(main, 'shell:window_show');
    await main.getByTestId('win-close').click();
    await expect(dialog).toBeVisible();
    await dialog.getByText('记住我的选择，下次不再提示').click();
    // The process ends while the click is still being answered.
    await main.getByTestId('close-exit').click({ noWaitAfter: true }).catch(() => undefined);
    await expect.poll(() => host.exited(), { timeout: 15_000 }).toBe(true);
    await host.stop();

    // The next start finds the remembered exit and no session.
    host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, profileDir });
    const again = await host.waitForPage('main_login', 20_000);
    expect(await again.evaluate(() => localStorage.getItem('ovix_close_action'))).toBe('exit');
    expect(await again.evaluate(() => localStorage.getItem('token'))).toBeNull();
  } finally {
    await host.stop();
    await server.stop();
    rmSync(profileDir, { recursive: true, force: true });
  }
});
