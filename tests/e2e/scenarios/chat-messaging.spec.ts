// Two people chatting through the reference server, each in a browser context of their own.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, openChat, PRODUCT_GROUP, typeAndSend, useChatPair } from '../support/chat';

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

/** Both people in their one-to-one chat (each test stands alone, also after a worker restart). */
async function openPeerChats() {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
}

test('text with an emoji picture reaches the peer, who reads it', async () => {
  await openPeerChats();

  await lin.getByTestId('chat-editor').click();
  await lin.getByTestId('chat-editor').pressSequentially('你好 ');
  await lin.getByTestId('emoji-button').click();
  await lin.locator('.emoji-picker img[data-custom="{微笑}"]').click();
  await expect(lin.getByTestId('send-button')).toBeEnabled();
  await lin.getByTestId('send-button').click();

  const mine = bubble(lin, '你好');
  await expect(mine.locator('img.layim-chat-face')).toHaveCount(1);
  const theirs = bubble(chen, '你好');
  await expect(theirs.locator('img.layim-chat-face')).toHaveCount(1);
  // The peer has the chat open, so it is read at once and the sender sees it.
  await expect(mine.getByTestId('read-state')).toHaveText('已读');
});

test('a quote shows the quoted message under the reply on both sides', async () => {
  await openPeerChats();
  await typeAndSend(chen, '周三开会吗');
  const original = bubble(lin, '周三开会吗');
  await expect(original).toBeVisible();
  await original.getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-quote').click();
  await expect(lin.getByTestId('quote-bar')).toContainText('周三开会吗');
  await typeAndSend(lin, '开，下午三点');

  for (const page of [lin, chen]) {
    await expect(bubble(page, '开，下午三点').getByTestId('quote')).toContainText('周三开会吗');
  }
});

test('a recall replaces the message on both sides and offers re-editing to the sender', async () => {
  await openPeerChats();
  await typeAndSend(lin, '这条发错了');
  await expect(bubble(chen, '这条发错了')).toBeVisible();
  const mine = bubble(lin, '这条发错了');
  await expect(mine.getByTestId('sending')).toHaveCount(0);
  await mine.getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-recall').click();

  await expect(lin.getByTestId('recall-notice').last()).toContainText('撤回了一条消息');
  await expect(chen.getByTestId('recall-notice').last()).toContainText('撤回了一条消息');
  await expect(bubble(chen, '这条发错了')).toHaveCount(0);

  await lin.getByTestId('reedit').last().click();
  await expect(lin.getByTestId('chat-editor')).toHaveText('这条发错了');
});

test('burn after reading: the message counts down once read and disappears on both sides', async () => {
  await openPeerChats();
  await lin.getByTestId('burn-button').click();
  await lin.getByTestId('burn-menu').getByText('5秒', { exact: true }).click();
  await expect(lin.getByTestId('chat-editor')).toHaveAttribute('data-placeholder', '将在5秒后删除');
  await typeAndSend(lin, '阅后即焚的秘密');

  const theirs = bubble(chen, '阅后即焚的秘密');
  await expect(theirs.locator('.burn-mark')).toBeVisible();
  await expect(theirs).toHaveCount(0, { timeout: 30_000 });
  await expect(bubble(lin, '阅后即焚的秘密')).toHaveCount(0, { timeout: 30_000 });

  await lin.getByTestId('burn-button').click(); // a set time is cleared by the button
  await expect(lin.getByTestId('chat-editor')).toHaveAttribute('data-placeholder', '');
});

test('a hostile message sent straight to the API is shown harmless, with Markdown and links', async () => {
  await openPeerChats();
  const payload =
    '**粗体** <img src=x onerror="window.__pwned=1"><a href="javascript:window.__pwned=2">点我</a>' +
    '<script>window.__pwned=3</script> 见 https://example.com/a?b=1.';
  const answer = await lin.evaluate(
    async ([uid, content]) => {
      const response = await fetch('/message', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'access-token': localStorage.getItem('token') ?? '' },
        body: JSON.stringify({ uid, content, format: 0, title: '{}' }),
      });
      return (await response.json()).code;
    },
    [CHEN.id, payload] as const,
  );
  expect(answer).toBe(200);

  const theirs = bubble(chen, '点我').getByTestId('bubble');
  await expect(theirs.locator('strong')).toHaveText('粗体');
  await expect(theirs.locator('a.link')).toHaveAttribute('href', 'https://example.com/a?b=1');
  await expect(theirs.locator('img')).toHaveCount(0);
  await expect(theirs.locator('script, a[href^="javascript"]')).toHaveCount(0);
  await theirs.getByText('点我').click();
  expect(await chen.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
});

test('a mention in a group reaches the member, and a hostile message stays text', async () => {
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  await openChat(chen, server.apiBase, PRODUCT_GROUP, '3');

  const editor = lin.getByTestId('chat-editor');
  await editor.click();
  await editor.pressSequentially('@');
  await lin.getByTestId('mention-member').filter({ hasText: CHEN.name }).click();
  await editor.pressSequentially('看下需求 <img src=x onerror="window.__pwned=1">');
  await lin.getByTestId('send-button').click();

  const theirs = bubble(chen, '看下需求');
  await expect(theirs).toContainText(`@${CHEN.name}`);
  await expect(theirs).toContainText('<img src=x');
  expect(await chen.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  await expect(bubble(lin, '看下需求').getByTestId('read-state')).toHaveText(/\d+人已读/);
});
