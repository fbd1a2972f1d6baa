// The main layout in a plain browser: menu entries, side bar by path, the collapsed side bar across a reload,
// and the close button's quit dialog.
import { test, expect } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { launchChromium, logIn, storedItems } from '../support/session';

test('menu, side bar and the browser close button', async () => {
  const server = await startDevserver({ demo: true });
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1100, height: 760 } })).newPage();
    await page.goto(server.apiBase + '/login');
    await logIn(page, '13800000004');
    await expect(page.getByTestId('index-view')).toBeVisible();

    const side = page.getByTestId('side-bar');
    for (const [entry, path, list] of [
      ['contact', '/contact', 'friends'],
      ['micro', '/micro', 'micro'],
      ['organization', '/organization', 'organization'],
      ['favorite', '/my/favorite', 'favorites'],
      ['callList', '/callList', 'calls'],
      ['chat', '/', 'replys'],
    ]) {
      await page.getByTestId('menu-' + entry).click();
      await expect(page).toHaveURL(server.apiBase + path);
      await expect(page.getByTestId('menu-' + entry)).toHaveClass(/active/);
      await expect(side).toHaveAttribute('data-side-list', list);
      // The call record pages hold their own list: the shell's side list stays out of their way.
      if (list === 'calls') await expect(side).toBeHidden();
      else await expect(side).toBeVisible();
    }

    // Moments fill the content area: no side bar and no search field.
    await page.getByTestId('menu-fzone').click();
    await expect(side).toBeHidden();
    await expect(page.getByTestId('toolbar-search')).toHaveCount(0);
    await expect(page.getByTestId('moments')).toBeVisible();

    // A collapsed side bar stays collapsed after a reload.
    await page.getByTestId('menu-contact').click();
    await page.getByTestId('side-toggle').click();
    await expect(page.getByTestId('side-toggle')).toHaveAttribute('title', '显示侧边');
    await page.reload();
    await expect(page.getByTestId('side-toggle')).toHaveAttribute('title', '显示侧边');

    // Full-window routes draw their own header, whose close button goes back.
    await page.getByTestId('menu-about').click();
    await expect(page.getByTestId('main-layout')).toHaveCount(0);
    await expect(page.getByTestId('win-close')).toHaveAttribute('title', '返回');
    await page.getByTestId('win-close').click();
    await expect(page).toHaveURL(server.apiBase + '/contact');

    // In a browser the close button offers to quit, which logs out.
    await page.getByTestId('win-close').click();
    await expect(page.getByText('确认退出应用程序吗？')).toBeVisible();
    await page.getByTestId('quit-app').click();
    await expect(page.getByTestId('login-page')).toBeVisible();
    expect(await storedItems(page, ['token'])).toEqual([null]);
  } finally {
    await browser.close();
    await server.stop();
  }
});
