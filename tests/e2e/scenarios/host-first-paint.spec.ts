// A window of the host appears once its page has painted: the main window that the login hands over to is never
// seen as an empty rectangle while its page loads (white on a desktop, where the web view fills it with its
// background; black here, where the bare display shows through). Read off the X screen itself (the host's screen
// capture) from the moment the host reports the window visible.
import { test, expect, type Page } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { LIN } from '../support/chat';
import { startXvfb } from '../support/xvfb';

/**
 * Whether the page's own window, on a grab of the whole screen, is one plain white or black: an unpainted web view
 * (its white background) or the bare display showing through it. A page may fill most of it with its own colour.
 */
async function unpaintedOnScreen(page: Page): Promise<boolean> {
  const captured = await invoke(page, 'capture_screen');
  if (!captured.ok) throw new Error(captured.error);
  const taken = await invoke(page, 'take_screenshot');
  if (!taken.ok) throw new Error(taken.error);
  return page.evaluate(async (dataUrl) => {
    const picture = new Image();
    picture.src = dataUrl;
    await picture.decode();
    const canvas = document.createElement('canvas');
    canvas.width = picture.width;
    canvas.height = picture.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(picture, 0, 0);
    const pixels = context.getImageData(window.screenX, window.screenY, window.outerWidth, window.outerHeight).data;
    let white = 0;
    let black = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r >= 250 && g >= 250 && b >= 250) white++;
      else if (r <= 5 && g <= 5 && b <= 5) black++;
    }
    const all = pixels.length / 4;
    return white / all > 0.9 || black / all > 0.9;
  }, (taken.value as { data_url: string }).data_url);
}

test('the main window shows its page from its first appearance, never a white window', async () => {
  test.setTimeout(120_000);
  const server = await startDevserver({ demo: true });
  const xvfb = await startXvfb();
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, display: xvfb.display });
  try {
    const login = await host.waitForPage('main_login', 30_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 30_000);
    expect(main.url()).toContain('token=');

    // From the first moment the window is up, a few grabs of the screen.
    await expect
      .poll(async () => ((await invoke(main, 'shell:window_list')).value as { label: string; visible: boolean }[] | undefined)
        ?.some((w) => w.label === 'main' && w.visible), { intervals: [20], timeout: 30_000 })
      .toBe(true);
    const grabs: boolean[] = [];
    for (let i = 0; i < 4; i++) grabs.push(await unpaintedOnScreen(main));
    expect(grabs).toEqual([false, false, false, false]);
    await expect(main.getByTestId('main-layout')).toBeVisible();
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
  }
});
