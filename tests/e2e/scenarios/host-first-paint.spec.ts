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

/** The share of the commonest colour in the page's own window, on a grab of the whole screen. */
async function plainShareOnScreen(page: Page): Promise<number> {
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
    const counts = new Map<number, number>();
    for (let i = 0; i < pixels.length; i += 4) {
      const colour = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
      counts.set(colour, (counts.get(colour) ?? 0) + 1);
    }
    return Math.max(...counts.values()) / (pixels.length / 4);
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
    const shares: number[] = [];
    for (let i = 0; i < 4; i++) shares.push(await plainShareOnScreen(main));
    // The page's first paint has its tool bar, side bar and list in their colours; an unpainted window is one.
    for (const share of shares) expect(share).toBeLessThan(0.9);
    await expect(main.getByTestId('main-layout')).toBeVisible();
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
  }
});
