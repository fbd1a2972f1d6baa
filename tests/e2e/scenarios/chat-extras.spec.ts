// What people ask of their messenger beyond the basics, between 林晓 and 陈默 in a browser: the line above the
// first unread message, drafts kept per conversation, the quick switcher, keyboard moves, the outbox while the
// server is away, several files dropped at once, and notifications that open their conversation.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, openChat, PRODUCT_GROUP, typeAndSend, useChatPair } from '../support/chat';
import { entry, postAs } from '../support/conversations';
import { toast } from '../support/session';
import { whenPushBound } from '../support/push-bound';

test.describe.configure({ mode: 'serial' });

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

const sendAs = (page: Page, to: number, content: string) =>
  postAs(page, server.apiBase, '/message', { uid: to, content, format: 0, title: '{}' });

/**
 * Ctrl+K until the switcher's box has the focus. The switcher (which also carries the Alt+arrow keys) is fetched
 * after the window shows, and a key pressed before it is there does nothing.
 */
async function openSwitcher(page: Page) {
  const box = page.getByTestId('quick-switcher-input');
  await expect(async () => {
    if (!(await box.isVisible())) await page.keyboard.press('Control+k');
    await expect(box).toBeFocused({ timeout: 1000 });
  }).toPass();
}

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

test('a draft with its quote stays with its conversation across a switch and a reload, until it is sent', async () => {
  test.setTimeout(120_000);
  expect((await sendAs(chen, LIN.id, '要引用的这条')).code).toBe(200);
  const inGroup = { groupId: PRODUCT_GROUP, content: '群里说一句', format: 0, title: JSON.stringify({ name: CHEN.name }) };
  expect((await postAs(chen, server.apiBase, '/message/group', inGroup)).code).toBe(200);
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await bubble(lin, '要引用的这条').getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-quote').click();
  const typed = `还没写完 A&B <b> ${'长'.repeat(100)} 🙂`;
  await lin.getByTestId('chat-editor').click();
  await lin.keyboard.insertText(typed);

  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  const preview = entry(lin, 'chat', CHEN.id).getByTestId('reply-preview');
  await expect(preview.getByTestId('reply-draft')).toHaveText('[草稿]');
  await expect(preview.getByTestId('reply-draft')).toHaveCSS('color', 'rgb(245, 108, 108)');
  await expect(preview).toContainText('还没写完 A&B <b> 长长');
  // The group's editor starts empty: the draft belongs to the chat it was typed in.
  await expect(lin.getByTestId('chat-editor')).toHaveText('');

  await lin.reload();
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-draft')).toBeVisible();
  await entry(lin, 'chat', CHEN.id).click();
  await expect(lin.getByTestId('chat-editor')).toHaveText(typed);
  await expect(lin.getByTestId('quote-bar')).toContainText('要引用的这条');
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-draft')).toHaveCount(0);

  await lin.getByTestId('chat-editor').press('End');
  await lin.keyboard.press('Enter');
  await expect(bubble(lin, '还没写完').getByTestId('quote')).toContainText('要引用的这条');
  await expect(lin.getByTestId('chat-editor')).toHaveText('');
  await expect(lin.getByTestId('quote-bar')).toHaveCount(0);
  // Answered by the server (the page is loaded again next, and the list shows what was sent).
  await expect(bubble(lin, '还没写完').getByTestId('read-state')).toBeVisible();
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-preview')).toContainText('您：还没写完');
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-draft')).toHaveCount(0);

  // Emptying the editor drops a draft too.
  await lin.getByTestId('chat-editor').click();
  await lin.keyboard.insertText('算了');
  await entry(lin, 'chat', CHEN.id).click();
  await expect(entry(lin, 'group', PRODUCT_GROUP).getByTestId('reply-draft')).toBeVisible();
  await entry(lin, 'group', PRODUCT_GROUP).click();
  await expect(lin.getByTestId('chat-editor')).toHaveText('算了');
  await lin.getByTestId('chat-editor').press('Control+A');
  await lin.getByTestId('chat-editor').press('Backspace');
  await entry(lin, 'chat', CHEN.id).click();
  await expect(entry(lin, 'group', PRODUCT_GROUP)).toBeVisible();
  await expect(entry(lin, 'group', PRODUCT_GROUP).getByTestId('reply-draft')).toHaveCount(0);
});

test('Ctrl+K finds people by pinyin initials and phone, arrows move, Enter opens, Esc closes', async () => {
  await lin.goto(server.apiBase + '/');
  await expect(lin.getByTestId('main-layout')).toBeVisible();
  await openSwitcher(lin);
  const box = lin.getByTestId('quick-switcher-input');
  await box.fill('wf');
  const items = lin.getByTestId('quick-switcher-item');
  await expect(items.first()).toHaveAttribute('data-target', 'chat:10003');
  await expect(items.first()).toContainText('王芳');
  await lin.keyboard.press('Enter');
  await expect(lin).toHaveURL(/\/chat\/group-chat\?id=10003&action=0/);
  await expect(lin.getByTestId('chat-title')).toHaveText('王芳');
  await expect(lin.getByTestId('quick-switcher')).toHaveCount(0);

  await lin.keyboard.press('Control+k');
  await box.fill('1380000000');
  await expect(items.nth(1)).toBeVisible();
  await lin.keyboard.press('ArrowDown');
  await expect(items.nth(1)).toHaveClass(/chosen/);
  await lin.keyboard.press('ArrowUp');
  await expect(items.nth(0)).toHaveClass(/chosen/);
  await box.fill('不存在的人');
  await expect(lin.getByTestId('quick-switcher-empty')).toHaveText('没有找到');
  await lin.keyboard.press('Escape');
  await expect(lin.getByTestId('quick-switcher')).toHaveCount(0);
  await expect(lin).toHaveURL(/id=10003/);
});

test('Alt+arrows move through the list, Esc clears the quote then closes the chat, Up takes the last text back', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  // The list is loaded (the chat's own entry and one after it) and the keys are there.
  await expect(entry(lin, 'chat', CHEN.id)).toBeVisible();
  await expect(lin.getByTestId('reply-item').nth(1)).toBeVisible();
  await openSwitcher(lin);
  await lin.keyboard.press('Escape');
  await expect(lin.getByTestId('quick-switcher')).toHaveCount(0);
  const order = await lin.getByTestId('reply-item').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-reply')));
  const at = order.indexOf(`chat:${CHEN.id}`);
  expect(order.length).toBeGreaterThan(at + 1);
  const [type, id] = String(order[at + 1]).split(':');
  await lin.keyboard.press('Alt+ArrowDown');
  await expect(lin).toHaveURL(new RegExp(`id=${id}&action=${type === 'group' ? 3 : 0}`));
  await lin.keyboard.press('Alt+ArrowUp');
  await expect(lin).toHaveURL(new RegExp(`id=${CHEN.id}&action=0`));

  // The only conversation with unread messages, wherever it is in the list.
  const inGroup = { groupId: PRODUCT_GROUP, content: '有新消息了', format: 0, title: JSON.stringify({ name: CHEN.name }) };
  expect((await postAs(chen, server.apiBase, '/message/group', inGroup)).code).toBe(200);
  await expect(entry(lin, 'group', PRODUCT_GROUP).getByTestId('reply-badge')).toBeVisible();
  await lin.keyboard.press('Alt+Shift+ArrowDown');
  await expect(lin).toHaveURL(new RegExp(`id=${PRODUCT_GROUP}&action=3`));
  await expect(bubble(lin, '有新消息了')).toBeVisible();

  await openChat(lin, server.apiBase, CHEN.id, '0');
  await typeAndSend(lin, '发错了 🙂 要改');
  await expect(bubble(lin, '发错了').getByTestId('read-state')).toBeVisible();
  await lin.getByTestId('chat-editor').press('ArrowUp');
  await expect(lin.getByTestId('chat-editor')).toHaveText('发错了 🙂 要改');
  await expect(bubble(lin, '发错了')).toHaveCount(0);
  await expect(lin.getByTestId('message-item').last()).toContainText('撤回了一条消息');
  // Not empty now: Up moves the caret as usual and takes nothing else back.
  await lin.getByTestId('chat-editor').press('ArrowUp');
  await expect(lin.getByTestId('message-item').filter({ hasText: '撤回了一条消息' })).toHaveCount(1);

  await bubble(lin, '要引用的这条').first().getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-quote').click();
  await expect(lin.getByTestId('quote-bar')).toBeVisible();
  await lin.getByTestId('chat-editor').press('Escape');
  await expect(lin.getByTestId('quote-bar')).toHaveCount(0);
  await expect(lin).toHaveURL(/group-chat/);
  await lin.getByTestId('chat-editor').press('Escape');
  await expect(lin.getByTestId('index-view')).toBeVisible();
});

test('messages written while the server is out of reach wait in the outbox, survive a reload and go out in order, once', async () => {
  test.setTimeout(120_000);
  await openChat(chen, server.apiBase, LIN.id, '0');
  await openChat(lin, server.apiBase, CHEN.id, '0');
  // The API server no longer answers this page's sends (the push connection stays up).
  const cut = (route: import('@playwright/test').Route) =>
    route.request().method() === 'POST' ? route.abort('internetdisconnected') : route.continue();
  await lin.route(/\/message$/, cut);
  const texts = ['离线一 A&B', `离线二 ${'长'.repeat(100)}`, '离线三 🙂'];
  for (const text of texts) await typeAndSend(lin, text);
  for (const text of texts) await expect(bubble(lin, text).getByTestId('waiting')).toHaveText('等待发送');
  await expect(bubble(lin, texts[0]).getByTestId('resend')).toHaveCount(0);

  await lin.reload();
  await expect(bubble(lin, texts[2]).getByTestId('waiting')).toBeVisible();
  await expect(bubble(chen, texts[0])).toHaveCount(0);

  await lin.unroute(/\/message$/, cut);
  for (const text of texts) await expect(bubble(lin, text).getByTestId('read-state')).toBeVisible({ timeout: 20_000 });
  await expect(bubble(lin, texts[0]).getByTestId('waiting')).toHaveCount(0);
  await expect(bubble(chen, texts[2])).toBeVisible();
  const arrived = await chen.getByTestId('message-item').filter({ hasText: '离线' }).allTextContents();
  expect(arrived.map((t) => t.match(/离线./)?.[0])).toEqual(['离线一', '离线二', '离线三']);
});

test('several files and pictures dropped at once are sent each by its kind, with the size limits', async () => {
  await openChat(chen, server.apiBase, LIN.id, '0');
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await lin.getByTestId('chat-view').evaluate(async (view) => {
    // A small picture drawn here, a text file, an empty file and a picture over the 10 MB limit.
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    canvas.getContext('2d')!.fillRect(0, 0, 64, 48);
    const png = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'));
    const data = new DataTransfer();
    data.items.add(new File([png], '拖 图 1.png', { type: 'image/png' }));
    data.items.add(new File(['第一份 & 😀'], '笔记 A+B.txt', { type: 'text/plain' }));
    data.items.add(new File([], '空.txt', { type: 'text/plain' }));
    data.items.add(new File([new Uint8Array(10 * 1024 * 1024 + 1)], '太大.png', { type: 'image/png' }));
    data.items.add(new File(['第二份'], '第二份.txt', { type: 'text/plain' }));
    view.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    view.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await expect(lin.getByTestId('paste-confirm')).toHaveCount(0);
  await expect(toast(lin, '请选择10MB以内的图片！')).toBeVisible();
  await expect(toast(lin, '不能发送空文件')).toBeVisible();
  await expect(chen.getByTestId('file-card').filter({ hasText: '笔记 A+B.txt' })).toBeVisible();
  await expect(chen.getByTestId('file-card').filter({ hasText: '第二份.txt' })).toBeVisible();
  await expect(chen.getByTestId('picture').last().locator('img')).toHaveAttribute('width', '64');
  await expect(chen.getByTestId('file-card').filter({ hasText: '空.txt' })).toHaveCount(0);
  await expect(chen.getByTestId('file-card').filter({ hasText: '太大' })).toHaveCount(0);
});

test('a page not in front gets a browser notification per conversation; its click, like a pop-up card, opens it', async () => {
  await lin.context().grantPermissions(['notifications'], { origin: server.apiBase });
  const bound = whenPushBound(lin);
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  // Another window has the focus; the notifications the page makes are kept, since a test cannot click the
  // desktop's own: their click event is what the browser sends when one is clicked.
  await lin.evaluate(() => {
    document.hasFocus = () => false;
    const shown: Notification[] = [];
    (window as unknown as { shown: Notification[] }).shown = shown;
    const PageNotification = window.Notification;
    window.Notification = class extends PageNotification {
      constructor(title: string, options?: NotificationOptions) {
        super(title, options);
        shown.push(this);
      }
    } as typeof Notification;
  });
  const shown = () =>
    lin.evaluate(() => (window as unknown as { shown: Notification[] }).shown.map((n) => ({ title: n.title, body: n.body, tag: n.tag })));

  await bound; // only a message that comes live alerts
  expect((await sendAs(chen, LIN.id, '看这里 🙂 A&B')).code).toBe(200);
  const inOtherGroup = { groupId: PRODUCT_GROUP, content: '群里也有', format: 0, title: JSON.stringify({ name: CHEN.name }) };
  await expect.poll(shown).toEqual([{ title: '老陈', body: '看这里 🙂 A&B', tag: `chat:${CHEN.id}` }]);
  // The chat on screen gets none.
  expect((await postAs(chen, server.apiBase, '/message/group', inOtherGroup)).code).toBe(200);
  await expect(bubble(lin, '群里也有')).toBeVisible();
  expect(await shown()).toHaveLength(1);

  await lin.evaluate(() => (window as unknown as { shown: Notification[] }).shown[0].dispatchEvent(new Event('click')));
  await expect(lin).toHaveURL(new RegExp(`id=${CHEN.id}&action=0`));
  await expect(bubble(lin, '看这里 🙂 A&B')).toBeVisible();

  // A pop-up card leads to its conversation too.
  expect((await postAs(chen, server.apiBase, '/message/group', { ...inOtherGroup, content: '卡片 A&B' })).code).toBe(200);
  const card = lin.getByTestId('popup-card').filter({ hasText: '卡片 A&B' });
  await expect(card).toContainText('澜歌产品群');
  await card.click();
  await expect(lin).toHaveURL(new RegExp(`id=${PRODUCT_GROUP}&action=3`));
  await expect(bubble(lin, '卡片 A&B')).toBeVisible();
  await expect(card).toHaveCount(0);
});
