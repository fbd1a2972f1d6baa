// Chat steps shared by the chat scenarios: two people logged in side by side, opening a conversation and
// typing into the editor.
import { expect, test, type Browser, type Page } from '@playwright/test';
import { startDevserver, type Devserver } from './devserver';
import { launchChromium, submitLogin, DEMO_PASSWORD } from './session';

export const LIN = { phone: '13800000001', id: 10001, name: '林晓' };
export const CHEN = { phone: '13800000002', id: 10002, name: '陈默' };
export const PRODUCT_GROUP = 1;

/** A fresh browser context logged in as the person, on the start page. */
export async function loggedIn(browser: Browser, apiBase: string, phone: string): Promise<Page> {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(apiBase + '/');
  await submitLogin(page, phone, DEMO_PASSWORD);
  // Logging in hashes the password slowly on purpose; on a busy machine that takes a while.
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 60_000 });
  return page;
}

/** Opens the chat route for a peer ("0") or group ("3") and waits for the view. */
export async function openChat(page: Page, apiBase: string, id: number, action: '0' | '3'): Promise<void> {
  await page.goto(`${apiBase}/chat/group-chat?id=${id}&action=${action}`);
  await expect(page.getByTestId('chat-view')).toBeVisible();
  await expect(page.getByTestId('chat-editor')).toBeVisible();
}

export async function typeAndSend(page: Page, text: string): Promise<void> {
  const editor = page.getByTestId('chat-editor');
  await editor.click();
  await editor.pressSequentially(text);
  await page.keyboard.press('Enter');
}

/** The bubbles of the open conversation whose text contains `text`. */
export const bubble = (page: Page, text: string | RegExp) => page.getByTestId('message-item').filter({ hasText: text });

export interface ChatPair {
  server: Devserver;
  browser: Browser;
  lin: Page;
  chen: Page;
}

/**
 * The set-up of a chat scenario file: a demo server, and 林晓 and 陈默 logged in side by side, each in a browser
 * context of their own. The fields are filled once the file's first hook has run.
 */
export function useChatPair(): ChatPair {
  const pair = {} as ChatPair;
  test.beforeAll(async () => {
    test.setTimeout(180_000);
    pair.server = await startDevserver({ demo: true });
    pair.browser = await launchChromium();
    pair.lin = await loggedIn(pair.browser, pair.server.apiBase, LIN.phone);
    pair.chen = await loggedIn(pair.browser, pair.server.apiBase, CHEN.phone);
  });
  test.afterAll(async () => {
    await pair.browser?.close();
    await pair.server?.stop();
  });
  return pair;
}
