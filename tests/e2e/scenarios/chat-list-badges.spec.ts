// The conversation list between two people: badges rising and clearing, the read receipt of "标为已读", mention
// marks, pinning, and the message search jumping into a conversation.
import { test, expect, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, loggedIn, openChat, PRODUCT_GROUP, typeAndSend, useChatPair } from '../support/chat';
import { chatTabBadge, entry, entryMenu, postAs } from '../support/conversations';

test.describe.configure({ mode: 'serial' });

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

test('badges rise in the background and clear with "标为已读", which the sender sees as read', async () => {
  await openChat(chen, server.apiBase, LIN.id, '0');
  await typeAndSend(chen, '在吗');
  await typeAndSend(chen, '周五开会');

  // A pop-up card for each message (the window is in front in a browser), plain text.
  await expect(lin.getByTestId('popup-card').filter({ hasText: '周五开会' })).toBeVisible();
  const row = entry(lin, 'chat', CHEN.id);
  await expect(row.getByTestId('reply-badge')).toHaveText('2');
  await expect(row.getByTestId('reply-preview')).toHaveText(/^\[2条\].+：周五开会$/);
  await expect(row.getByTestId('reply-time')).toHaveText(/^(早上|中午|下午|晚上) \d\d:\d\d$/);
  await expect.poll(() => chatTabBadge(lin)).toBe('2');

  await entryMenu(lin, 'chat', CHEN.id, 'read');
  await expect(row.getByTestId('reply-badge')).toHaveCount(0);
  await expect(row.getByTestId('reply-preview')).toHaveText(/^[^[].*：周五开会$/);
  await expect.poll(() => chatTabBadge(lin)).toBe('');
  await expect(bubble(chen, '周五开会').getByTestId('read-state')).toHaveText('已读');
  // The sender's own entry shows what it sent last.
  await expect(entry(chen, 'chat', LIN.id).getByTestId('reply-preview')).toHaveText('您：周五开会');
});

test('a mention marks the group, the newest conversation leads and a pinned one stays on top', async () => {
  const sent = await postAs(chen, server.apiBase, '/message/group', {
    groupId: PRODUCT_GROUP,
    content: `@${LIN.name} 请看一下文档`,
    format: 0,
    title: JSON.stringify({ name: CHEN.name }),
  });
  expect(sent.code).toBe(200);
  const group = entry(lin, 'group', PRODUCT_GROUP);
  await expect(group.getByTestId('reply-badge')).toHaveText('1');
  await expect(group).toContainText('[有人@你]');
  await expect(lin.getByTestId('reply-item').first()).toHaveAttribute('data-reply', `group:${PRODUCT_GROUP}`);

  await entryMenu(lin, 'chat', CHEN.id, 'top');
  await expect(lin.getByTestId('reply-item').first()).toHaveAttribute('data-reply', `chat:${CHEN.id}`);
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-pinned')).toBeVisible();

  await entryMenu(lin, 'group', PRODUCT_GROUP, 'read');
  await expect(group).not.toContainText('[有人@你]');
  await expect(group.getByTestId('reply-badge')).toHaveCount(0);
});

test('the message search lists hits per conversation and jumps to one; the open chat raises no badge', async () => {
  await lin.locator('input[data-test="toolbar-search"], [data-test="toolbar-search"] input').first().fill('开会');
  const hits = lin.getByTestId('search-group');
  await expect(hits).toHaveCount(1);
  await expect(hits).toContainText('1条与“开会”有关的聊天记录');
  await hits.click();
  await lin.getByTestId('search-hit').click();
  await expect(lin).toHaveURL(new RegExp(`/chat/group-chat\\?id=${CHEN.id}&action=0`));
  await expect(bubble(lin, '周五开会')).toBeVisible();

  await typeAndSend(chen, '看到了吗');
  await expect(bubble(lin, '看到了吗')).toBeVisible();
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-preview')).toHaveText(/^[^[].*：看到了吗$/);
  await expect(entry(lin, 'chat', CHEN.id).getByTestId('reply-badge')).toHaveCount(0);
  await expect.poll(() => chatTabBadge(lin)).toBe('');
});

test('messages sent while a person is away arrive with the offline list at the next login, once', async () => {
  await lin.context().close();
  await typeAndSend(chen, '你不在的时候');
  await typeAndSend(chen, '我发了两条');
  await expect(bubble(chen, '我发了两条')).toBeVisible();

  lin = await loggedIn(pair.browser, server.apiBase, LIN.phone);
  const row = entry(lin, 'chat', CHEN.id);
  await expect(row.getByTestId('reply-badge')).toHaveText('2');
  await expect(row.getByTestId('reply-preview')).toHaveText(/^\[2条\].+：我发了两条$/);
  // The whole list was acknowledged: the server keeps nothing more for this person.
  const offline = await lin.evaluate(async (url) => {
    const answer = await fetch(url, { headers: { 'access-token': localStorage.getItem('token') ?? '' } });
    return answer.json();
  }, server.apiBase + '/message/lookup/offline');
  expect(offline.data).toEqual([]);
});
