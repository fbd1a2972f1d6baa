// What people ask of their messenger beyond the basics, between 林晓 and 陈默 in a browser: the line above the
// first unread message, drafts kept per conversation, the quick switcher, keyboard moves, the outbox while the
// server is away, and several files dropped at once.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, useChatPair } from '../support/chat';
import { entry, postAs } from '../support/conversations';

test.describe.configure({ mode: 'serial' });

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

const sendAs = (page: Page, to: number, content: string) =>
  postAs(page, server.apiBase, '/message', { uid: to, content, format: 0, title: '{}' });

test('a conversation opened with unread messages shows "以下为新消息" above the first, and jumps up to it', async () => {
  await expect((await sendAs(chen, LIN.id, '早先读过的')).code).toBe(200);
  await entry(lin, 'chat', CHEN.id).click();
  await expect(bubble(lin, '早先读过的')).toBeVisible();
  await lin.goto(server.apiBase + '/');
  await expect(lin.getByTestId('main-layout')).toBeVisible();

  // More than a page: the first unread one is not even loaded when the chat opens at its newest message.
  for (let i = 1; i <= 25; i++) expect((await sendAs(chen, LIN.id, `新消息 ${i} 号`)).code).toBe(200);
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-badge')).toHaveText('25');
  await entry(lin, 'chat', CHEN.id).click();
  await expect(bubble(lin, '新消息 25 号')).toBeVisible();
  await expect(lin.getByTestId('unread-line')).toHaveCount(0);
  await lin.getByTestId('unread-jump').click();

  const line = lin.getByTestId('unread-line');
  await expect(line).toHaveText('以下为新消息');
  await expect(line).toBeInViewport();
  await expect(lin.getByTestId('unread-jump')).toHaveCount(0);
  // The line stands right above the first new message, below the one read before.
  const next = line.locator('xpath=following-sibling::*[1]');
  await expect(next).toContainText('新消息 1 号');
  await expect(line.locator('xpath=preceding-sibling::*[1]')).toContainText('早先读过的');

  // Read now: opening the conversation again shows no line.
  await lin.goto(server.apiBase + '/');
  await entry(lin, 'chat', CHEN.id).click();
  await expect(bubble(lin, '新消息 25 号')).toBeVisible();
  await expect(lin.getByTestId('unread-line')).toHaveCount(0);
  await expect(lin.getByTestId('unread-jump')).toHaveCount(0);
});
