// Failures the user can see and recover from: a first message the server refused leaves a conversation to
// re-send from and says so, while one that could not reach the server waits in the list and goes out later; a
// chat with someone who is no longer a friend, or a group the user was removed from, says why before anything
// is typed, and the pickers no longer offer such a group.
import { test, expect, type Page, type Route } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { bubble, CHEN, LIN, openChat, typeAndSend, useChatPair } from '../support/chat';
import { entry, postAs } from '../support/conversations';
import { toast } from '../support/session';

const WANG = { id: 10003, name: '王芳' };
const BADMINTON = 2; // 陈默's group, 林晓 is a member

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

test('a first message the server refuses is listed, told, and re-sent from the list', async () => {
  await openChat(lin, server.apiBase, WANG.id, '0');
  await expect(entry(lin, 'chat', WANG.id)).toHaveCount(0);
  const refuse = (route: Route) =>
    route.fulfill({ contentType: 'application/json', body: JSON.stringify({ code: 500, message: '服务器暂不接收此消息' }) });
  await lin.route('**/message', refuse);
  await typeAndSend(lin, '在吗？');
  await expect(bubble(lin, '在吗？').getByTestId('resend')).toBeVisible();
  await expect(toast(lin, /服务器暂不接收此消息/)).toBeVisible();
  await expect(entry(lin, 'chat', WANG.id)).toContainText('在吗？');

  // Still there after a reload, and the way back to the failed message.
  await lin.reload();
  await expect(entry(lin, 'chat', WANG.id)).toBeVisible();
  await lin.goto(server.apiBase + '/');
  await entry(lin, 'chat', WANG.id).click();
  await lin.unroute('**/message', refuse);
  await bubble(lin, '在吗？').getByTestId('resend').click();
  await expect(bubble(lin, '在吗？').getByTestId('resend')).toHaveCount(0);
  await expect(bubble(lin, '在吗？').getByTestId('read-state')).toHaveText('未读');
});

test('a first message that cannot reach the server is listed as waiting and goes out once it can', async () => {
  await openChat(lin, server.apiBase, WANG.id, '0');
  const cut = (route: Route) => route.abort('connectionrefused');
  await lin.route('**/message', cut);
  await typeAndSend(lin, '还在吗？');
  await expect(bubble(lin, '还在吗？').getByTestId('waiting')).toHaveText('等待发送');
  await expect(bubble(lin, '还在吗？').getByTestId('resend')).toHaveCount(0);
  await expect(entry(lin, 'chat', WANG.id)).toContainText('还在吗？');

  await lin.reload();
  await expect(bubble(lin, '还在吗？').getByTestId('waiting')).toBeVisible();
  await lin.unroute('**/message', cut);
  await expect(bubble(lin, '还在吗？').getByTestId('read-state')).toHaveText('未读', { timeout: 20_000 });
  await expect(bubble(lin, '还在吗？').getByTestId('waiting')).toHaveCount(0);
});

test('a friendship that ended is told in place of the editor, before anything is typed', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
  await typeAndSend(chen, '我们聊过');
  await expect(bubble(lin, '我们聊过')).toBeVisible();
  await expect(lin.getByTestId('chat-closed')).toHaveCount(0);
  const answer = await chen.evaluate(async (uid) => {
    const r = await fetch(`/friend/${uid}`, { method: 'DELETE', headers: { 'access-token': localStorage.getItem('token') ?? '' } });
    return (await r.json()).code;
  }, LIN.id);
  expect(answer).toBe(200);
  await expect(lin.getByTestId('chat-closed')).toHaveText('你们已不是好友，无法发送消息');
  await expect(lin.getByTestId('chat-editor')).toHaveCount(0);
});

test('a member removed from a group is told at once, and the group is no longer offered to forward to', async () => {
  await openChat(lin, server.apiBase, BADMINTON, '3');
  await typeAndSend(lin, '周六几点？');
  await expect(bubble(lin, '周六几点？').getByTestId('sending')).toHaveCount(0);
  expect((await postAs(chen, server.apiBase, '/group/member/delete', { groupId: BADMINTON, idList: [LIN.id] })).code).toBe(200);
  await expect(lin.getByTestId('chat-closed')).toHaveText('你已被移出该群聊，无法发送消息');

  await bubble(lin, '周六几点？').getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-forward').click();
  const dialog = lin.getByTestId('forward-dialog');
  await expect(dialog.getByTestId('forward-group').filter({ hasText: '澜歌产品群' })).toHaveCount(1);
  await expect(dialog.getByTestId('forward-group').filter({ hasText: '周末羽毛球' })).toHaveCount(0);
});
