// Changes reach the other person while they look: 林晓 renames herself (spaces, "+", CJK) and 陈默's
// conversation list and open chat header follow at once; a moment 林晓 deletes leaves 陈默's open timeline; a
// like on a post he may no longer see says so instead of failing silently.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, toast } from '../support/session';
import { CHEN, LIN, loggedIn, openChat } from '../support/chat';
import { entry } from '../support/conversations';
import { apiLogin, sendText } from '../support/peer';

const NEW_NAME = 'Lin Xiao + 林晓';

let server: Devserver;
let browser: Browser;
let chen: Page;
let linToken: string;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
  chen = await loggedIn(browser, server.apiBase, CHEN.phone);
  linToken = await apiLogin(server.apiBase, LIN.phone);
});
test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

/** A request as 林晓's client makes it: query values encoded as a form (spaces as "+"). */
async function asLin(method: string, path: string, body?: unknown): Promise<{ code: number; data?: unknown }> {
  const answer = await fetch(server.apiBase + path, {
    method,
    headers: { 'access-token': linToken, 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await answer.json()) as { code: number; data?: unknown };
}

const post = (page: Page, text: string) => page.getByTestId('moment').filter({ hasText: text });

test('a rename shows in the list and the open chat at once', async () => {
  await sendText(server.apiBase, linToken, CHEN.id, '你好');
  await expect(entry(chen, 'chat', LIN.id)).toContainText(LIN.name);
  await openChat(chen, server.apiBase, LIN.id, '0');
  await expect(chen.getByTestId('chat-title')).toHaveText(LIN.name);

  const renamed = await asLin('PATCH', '/user/name?' + new URLSearchParams({ name: NEW_NAME }).toString());
  expect(renamed.code).toBe(200);
  await expect(chen.getByTestId('chat-title')).toHaveText(NEW_NAME);
  await expect(entry(chen, 'chat', LIN.id)).toContainText(NEW_NAME);
});

test('a deleted moment leaves the open timeline; a like on a post no longer shown says so', async () => {
  const gone = await asLin('POST', '/moment', { type: 3, text: '马上就删' });
  const hidden = await asLin('POST', '/moment', { type: 3, text: '只是不让你看' });
  expect([gone.code, hidden.code]).toEqual([200, 200]);
  await chen.getByTestId('menu-fzone').click();
  await expect(post(chen, '马上就删')).toBeVisible();
  await expect(post(chen, '只是不让你看')).toBeVisible();

  expect((await asLin('DELETE', `/moment/${gone.data}`)).code).toBe(200);
  await expect(post(chen, '马上就删')).toHaveCount(0);

  // 林晓 bars 陈默 from her moments: nothing is pushed for that, so his page still shows the post.
  expect((await asLin('POST', `/moment/rule/${CHEN.id}/0`)).code).toBe(200);
  await post(chen, '只是不让你看').getByTestId('moment-like').click();
  await expect(toast(chen, '该朋友圈已删除或不可见')).toBeVisible();
  await expect(post(chen, '只是不让你看')).toHaveCount(0);
});
