// Inside the host the about, skin, moments, widget-list and link-preview pages open as windows of their own beside
// the main window, on the main window's session, and each closes from its own button. A main window closed while
// such a window stayed open comes back logged in.
import { test, expect, type Page } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { invoke, startHost, type RunningHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { LIN } from '../support/chat';

type WindowRecord = { label: string; visible: boolean };

async function windowList(page: Page): Promise<string[]> {
  const outcome = await invoke(page, 'shell:window_list');
  return outcome.ok ? (outcome.value as WindowRecord[]).filter((w) => w.visible).map((w) => w.label).sort() : [];
}

/** Opens an auxiliary window from the main window, checks its page, then closes it from its own button. */
async function openAndClose(host: RunningHost, main: Page, label: string, open: () => Promise<void>, content: string) {
  await open();
  const page = await host.waitForPage(label, 20_000);
  await expect(page.getByTestId(content)).toBeVisible({ timeout: 20_000 });
  if (label === 'fzone') await expect(page.getByTestId('moments-owner')).toHaveText(LIN.name, { timeout: 20_000 });
  await expect.poll(() => windowList(main)).toEqual(['main', label].sort());
  await expect(page.getByTestId('win-close')).toHaveAttribute('title', '关闭');
  // The window is gone while the click is still being answered.
  await page.getByTestId('win-close').click({ noWaitAfter: true }).catch(() => undefined);
  await expect.poll(() => windowList(main)).toEqual(['main']);
}

test('auxiliary windows open beside the main window on its session and close from inside', async () => {
  test.setTimeout(180_000);
  const server = await startDevserver({ demo: true });
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await login.evaluate(() => localStorage.setItem('ovix_startup_update_checked_at', String(Date.now())));
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    let main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });

    await openAndClose(host, main, 'about', () => main.getByTestId('menu-about').click(), 'about-view');
    await openAndClose(host, main, 'fzone', () => main.getByTestId('menu-fzone').click(), 'moments');
    await openAndClose(
      host,
      main,
      'uimanager',
      async () => {
        await main.getByTestId('menu-setting').click();
        const layer = main.locator('.ovix-settings-layer');
        await layer.locator('#tab-general').click();
        await layer.getByTestId('settings-uimanager').click();
        await layer.locator('.el-dialog__headerbtn').click();
      },
      'uimanager-view',
    );

    // A skin chosen in the skin window reaches the main window at once.
    await main.getByTestId('menu-skin').click();
    const skin = await host.waitForPage('skin', 20_000);
    await skin.getByTestId('skin-colour-午夜迷情').click();
    await expect
      .poll(() => main.evaluate(() => getComputedStyle(document.querySelector('.app-root')!).getPropertyValue('--themeSkin')))
      .toContain('#14b3ff');
    // Asked for again, the open window comes forward instead of a second one.
    await main.getByTestId('menu-skin').click();
    await expect.poll(() => windowList(main)).toEqual(['main', 'skin']);

    // A link clicked in a window beside the main one opens the link preview window.
    const address = `${server.apiBase}/nothing-here`;
    await skin.evaluate((href) => {
      const link = document.createElement('a');
      link.href = href;
      link.textContent = 'preview';
      link.id = 'e2e-link';
      document.body.append(link);
    }, address);
    await skin.locator('#e2e-link').click();
    const preview = await host.waitForPage('link', 20_000);
    await expect(preview.getByTestId('link-frame')).toHaveAttribute('src', address);
    await preview.getByTestId('win-close').click({ noWaitAfter: true }).catch(() => undefined);
    await expect.poll(() => windowList(main)).toEqual(['main', 'skin']);

    // The main window closed while the skin window stays open: it comes back on the same session.
    await invoke(main, 'shell:window_close').catch(() => undefined); // gone before it answers
    await expect.poll(() => windowList(skin)).toEqual(['skin']);
    expect(await host.launchSecond()).toBe(0);
    main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
    await expect(main.getByTestId('toolbar-name')).not.toBeEmpty();
    expect(await windowList(skin)).toEqual(['main', 'skin']);
  } finally {
    await host.stop();
    await server.stop();
  }
});
