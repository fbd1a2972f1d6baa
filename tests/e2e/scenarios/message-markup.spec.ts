// A text message whose markup names form controls after DOM properties ("<form><input name=parentNode>") once
// froze the receiver's chat for good, in a browser and in the host's main window. The chat opens, shows the
// texts, and the page keeps answering.
import { test, expect, type Page } from '@playwright/test';
import { startDevserver, type Devserver } from '../support/devserver';
import { startHost, invoke } from '../support/host';
import { CHEN, LIN, bubble, loggedIn } from '../support/chat';
import { DEMO_PASSWORD, launchChromium, submitLogin } from '../support/session';
import { apiLogin, sendText } from '../support/peer';

const MESSAGES = [
  '<form><input name=parentNode>冻结一</form>',
  '<form><input name=nodeName>空白二</form>',
  '<form><img name=childNodes><input id=attributes>三号 www.example.net</form>',
  '之后的消息',
];

async function sendAll(server: Devserver) {
  const token = await apiLogin(server.apiBase, CHEN.phone);
  for (const m of MESSAGES) await sendText(server.apiBase, token, LIN.id, m);
}

/** The page runs script again within a few seconds (a frozen page never does). */
async function answers(page: Page): Promise<boolean> {
  const late = new Promise<boolean>((resolve) => setTimeout(() => resolve(false), 5_000));
  return Promise.race([page.evaluate(() => true), late]);
}

async function expectTextsShown(page: Page) {
  for (const text of ['冻结一', '空白二', '三号', '之后的消息']) await expect(bubble(page, text)).toBeVisible();
  await expect(bubble(page, '三号').locator('a.link')).toHaveAttribute('href', 'http://www.example.net');
  expect(await answers(page)).toBe(true);
}

test('a browser opens the chat and keeps answering', async () => {
  test.setTimeout(120_000);
  const server = await startDevserver({ demo: true });
  const browser = await launchChromium();
  try {
    const lin = await loggedIn(browser, server.apiBase, LIN.phone);
    await sendAll(server);
    await expect(lin.locator(`[data-reply="chat:${CHEN.id}"]`)).toContainText('之后的消息');
    await lin.locator(`[data-reply="chat:${CHEN.id}"]`).click();
    await expectTextsShown(lin);
    // Opening it again, as after a restart, is as safe.
    await lin.reload();
    await lin.locator(`[data-reply="chat:${CHEN.id}"]`).click();
    await expectTextsShown(lin);
  } finally {
    await browser.close();
    await server.stop();
  }
});

test('the host’s main window opens the chat and keeps answering', async () => {
  test.setTimeout(120_000);
  const server = await startDevserver({ demo: true });
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
    await sendAll(server);
    await main.locator(`[data-reply="chat:${CHEN.id}"]`).click();
    await expectTextsShown(main);
    // The window still serves the bridge.
    expect((await invoke(main, 'shell:window_list')).ok).toBe(true);
  } finally {
    await host.stop();
    await server.stop();
  }
});
