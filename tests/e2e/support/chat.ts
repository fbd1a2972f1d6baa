// Chat steps shared by the chat scenarios: two people logged in side by side, opening a conversation and
// typing into the editor.
import { expect, type Browser, type Page } from '@playwright/test';
import { submitLogin, DEMO_PASSWORD } from './session';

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
