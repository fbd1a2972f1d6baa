// "截图发送" from a conversation in the host: the editor opens over the screen, Enter hands the selection back,
// the composer shows it as the pending picture, and "发送" sends it as a picture message.
import { test, expect } from '@playwright/test';
import { startDevserver } from '../support/devserver';
import { startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { CHEN, LIN } from '../support/chat';
import { apiLogin, sendText } from '../support/peer';
import { startXvfb } from '../support/xvfb';

test('a screenshot becomes the pending picture and is sent as a picture message', async () => {
  test.setTimeout(180_000);
  const server = await startDevserver({ demo: true });
  const xvfb = await startXvfb();
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, display: xvfb.display });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('conversation-list')).toBeVisible({ timeout: 20_000 });
    const token = await apiLogin(server.apiBase, CHEN.phone);
    await sendText(server.apiBase, token, LIN.id, '发个截图看看');
    await main.locator(`[data-test="reply-item"][data-reply="chat:${CHEN.id}"]`).click();
    const pictures = main.getByTestId('picture');
    const before = await pictures.count();

    await main.getByTestId('screenshot-button').click();
    const editor = await host.waitForPage('ovix_screenshot', 20_000);
    await expect(editor.getByTestId('screenshot-editor')).toBeVisible();
    await expect.poll(() => editor.evaluate(() => document.querySelector('canvas')?.width ?? 0)).toBe(1280);
    await editor.mouse.move(100, 100);
    await editor.mouse.down();
    await editor.mouse.move(300, 220, { steps: 5 });
    await editor.mouse.up();
    await expect(editor.getByText('200 × 120')).toBeVisible();
    await editor.keyboard.press('Enter').catch(() => undefined); // the editor closes on Enter

    const pending = main.getByTestId('pending-screenshot');
    await expect(pending).toBeVisible();
    await expect(pending.getByText('截图已添加，点“发送”即可发出')).toBeVisible();
    const preview = await pending.locator('img[alt="待发送截图"]').evaluate(async (img: HTMLImageElement) => {
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    });
    expect(preview).toEqual([200, 120]);

    await main.getByTestId('send-button').click();
    await expect(pending).toHaveCount(0);
    await expect(pictures).toHaveCount(before + 1, { timeout: 20_000 });
    // The peer, offline, has it waiting as a picture (format 1) stored on the server.
    const waiting = async () => {
      const answer = await fetch(`${server.apiBase}/message/lookup/offline`, { headers: { 'access-token': token } });
      const list = ((await answer.json()) as { data: { format: unknown; content: string }[] }).data ?? [];
      return list.filter((m) => Number(m.format) === 1).map((m) => JSON.parse(m.content));
    };
    await expect
      .poll(waiting, { timeout: 20_000 })
      .toEqual([expect.objectContaining({ bucket: 'ovix-chat-space', image: expect.stringMatching(/\.png$/), ow: 200, oh: 120 })]);
    await expect(pictures.last().getByTestId('resend')).toHaveCount(0);
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
  }
});
