// Chat actions through the reference server: refused sends and re-send, the typing notice, a robot mention,
// forward, contact cards, local delete and the server-side history.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, openChat, PRODUCT_GROUP, typeAndSend, useChatPair } from '../support/chat';

const BADMINTON_GROUP = 2;
const NOBODY = 99999;

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

test('a one-to-one send the server refuses is marked failed, and re-sending keeps it failed', async () => {
  await openChat(lin, server.apiBase, NOBODY, '0');
  await typeAndSend(lin, '有人吗');
  const mine = bubble(lin, '有人吗');
  await expect(mine.getByTestId('resend')).toBeVisible();
  await expect(mine.getByTestId('sending')).toHaveCount(0);
  await mine.getByTestId('resend').click();
  await expect(mine.getByTestId('resend')).toBeVisible();
  await expect(mine).toHaveCount(1);
});

test('Ctrl+Enter breaks the line, Enter sends, and "name=" never leaves the editor', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  const editor = lin.getByTestId('chat-editor');
  await editor.click();
  await editor.pressSequentially('第一行 name=张三');
  await lin.keyboard.press('Control+Enter');
  await editor.pressSequentially('第二行');
  await expect(bubble(lin, '第一行')).toHaveCount(0); // not sent yet
  await lin.keyboard.press('Enter');

  const theirs = chen.getByTestId('bubble').filter({ hasText: '第一行' });
  await expect(theirs).toContainText('第二行');
  await expect(theirs.locator('br')).toHaveCount(1);
  await expect(theirs).not.toContainText('name=');
  await expect(theirs).toContainText('张三');
  await expect(editor).toHaveText('');
  await expect(lin.getByTestId('send-button')).toBeDisabled();
});

test('typing shows "正在输入......" in the peer’s header until it times out or the message arrives', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  await lin.getByTestId('chat-editor').click();
  await lin.getByTestId('chat-editor').pressSequentially('嗨');
  await expect(chen.getByTestId('chat-title')).toHaveText('正在输入......');
  await expect(chen.getByTestId('chat-title')).not.toHaveText('正在输入......', { timeout: 6_000 });

  await lin.getByTestId('chat-editor').pressSequentially('，在吗');
  await expect(chen.getByTestId('chat-title')).toHaveText('正在输入......');
  await lin.getByTestId('chat-editor').press('Enter');
  await expect(bubble(chen, '嗨，在吗')).toBeVisible();
  // Well inside the notice's 3 s: the message itself ended it.
  await expect(chen.getByTestId('chat-title')).not.toHaveText('正在输入......', { timeout: 1_000 });
});

test('forwarding a message reaches a friend and a group', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  await typeAndSend(chen, '转发这条');
  const original = bubble(lin, '转发这条');
  await original.getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-forward').click();
  const dialog = lin.getByTestId('forward-dialog');
  await dialog.getByTestId('forward-group').filter({ hasText: '周末羽毛球' }).locator('input').check();
  await dialog.getByTestId('forward-friend').filter({ hasText: '老陈' }).locator('input').check();
  await dialog.getByTestId('forward-confirm').click();
  await expect(dialog).toHaveCount(0);

  await expect(bubble(chen, '转发这条')).toHaveCount(2); // the original and the forwarded copy
  await openChat(chen, server.apiBase, BADMINTON_GROUP, '3');
  await expect(bubble(chen, '转发这条')).toHaveCount(1);
});

test('a contact card, a local delete and the server-side history', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  await lin.getByTestId('card-button').click();
  await lin.getByTestId('forward-friend').filter({ hasText: '王芳' }).locator('input').check();
  // 林晓 calls 陈默 "老陈": the card carries his own name, the remark stays hers.
  await lin.getByTestId('forward-friend').filter({ hasText: '老陈' }).locator('input').check();
  await lin.getByTestId('forward-confirm').click();
  await expect(bubble(chen, '王芳 个人名片')).toBeVisible();
  await expect(bubble(chen, '陈默 个人名片').locator('img')).toHaveCount(2); // the author's avatar and the card's
  await expect(bubble(chen, '王芳 个人名片').getByTestId('author')).toHaveText(LIN.name);
  await expect(bubble(chen, '老陈')).toHaveCount(0);

  const card = bubble(lin, '王芳 个人名片');
  await card.getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-delete').click();
  await expect(card).toHaveCount(0);
  await expect(bubble(chen, '王芳 个人名片')).toBeVisible(); // deleting is local

  await lin.getByTestId('history-button').click();
  const history = lin.getByTestId('history-panel');
  await expect(history.getByTestId('history-entry').filter({ hasText: '王芳 个人名片' })).toBeVisible();
  await expect(history).toContainText('到底了~~');
});

test('mentioning the group robot brings its answer into the group', async () => {
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  const editor = lin.getByTestId('chat-editor');
  await editor.click();
  await editor.pressSequentially('@');
  const picker = lin.getByTestId('mention-picker');
  await picker.getByText('机器人').click();
  await picker.getByTestId('mention-robot').filter({ hasText: '小助手' }).click();
  await editor.pressSequentially('你好');
  await lin.getByTestId('send-button').click();
  await expect(bubble(lin, '@小助手')).toBeVisible();
  const answer = lin.getByTestId('message-item').filter({ hasText: '小助手' }).filter({ hasNotText: '@小助手' });
  await expect(answer.first()).toBeVisible({ timeout: 15_000 });
});

const exactBubble = (page: Page, text: string) => page.getByTestId('bubble').filter({ hasText: new RegExp(`^\\s*${text}\\s*$`) });

test('a long conversation opens at its newest 20 and pages older ones in at the top', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  const code = await chen.evaluate(async (uid) => {
    for (let i = 1; i <= 30; i++) {
      const response = await fetch('/message', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'access-token': localStorage.getItem('token') ?? '' },
        body: JSON.stringify({ uid, content: `第${i}条`, format: 0, title: '{}' }),
      });
      if ((await response.json()).code !== 200) return i;
    }
    return 0;
  }, LIN.id);
  expect(code).toBe(0);
  await expect(exactBubble(lin, '第30条')).toBeVisible();

  // Reopened from the store: the newest page only, then older pages as the list is scrolled to the top.
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await expect(exactBubble(lin, '第30条')).toBeVisible();
  await expect(exactBubble(lin, '第11条')).toBeVisible();
  const shown = await lin.getByTestId('message-item').count();
  expect(shown).toBe(20);
  const list = lin.getByTestId('message-list');
  await expect(async () => {
    await list.evaluate((el) => el.scrollTo(0, 0));
    await expect(exactBubble(lin, '第1条')).toBeVisible({ timeout: 1000 });
  }).toPass({ timeout: 15_000 });
});

