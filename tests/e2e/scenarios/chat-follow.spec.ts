// The open chat follows what arrives: a reader at the bottom sees every new text, picture, sticker, file and
// notice come into view; a reader who scrolled up keeps their place and gets the cue of new messages instead.
import { test, expect, type Page } from '@playwright/test';
import { png } from '../support/png';
import type { Devserver } from '../support/devserver';
import { CHEN, LIN, openChat, useChatPair } from '../support/chat';

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
test.beforeAll(() => ({ server, lin, chen } = pair));

/** 陈默 posts through the API server, as a client of his own would. */
async function post(path: string, body: Record<string, unknown>, method = 'POST') {
  const code = await chen.evaluate(
    async ({ path, body, method }) => {
      const answer = await fetch(path, {
        method,
        headers: { 'Content-Type': 'application/json', 'access-token': localStorage.getItem('token') ?? '' },
        body: method === 'POST' ? JSON.stringify(body) : undefined,
      });
      return (await answer.json()).code;
    },
    { path, body, method },
  );
  expect(code).toBe(200);
}

const toLin = (format: number, content: unknown) =>
  post('/message', { uid: LIN.id, format, title: '{}', content: typeof content === 'string' ? content : JSON.stringify(content) });
const toGroup = (groupId: number, content: string) =>
  post('/message/group', { groupId, format: 0, title: JSON.stringify({ name: CHEN.name }), content });

const list = (page: Page) => page.getByTestId('message-list');
const items = (page: Page) => page.getByTestId('message-item');

/** Pixels between the end of the list and the lower edge of its view. */
const belowFold = (page: Page) => list(page).evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);

/** The newest entry holds `text` and, once everything has loaded and laid out, is wholly in view. */
async function newestInView(page: Page, text: string | RegExp) {
  await expect(items(page).last()).toContainText(text);
  await expect(items(page).last()).toBeInViewport({ ratio: 1 });
  await expect.poll(() => belowFold(page)).toBeLessThanOrEqual(20);
}

const LONG = '很长的一段话，'.repeat(30);

test('a reader at the bottom of a one-to-one chat sees every kind of message arrive', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');

  for (let i = 1; i <= 12; i++) {
    await toLin(0, i % 4 === 0 ? `第${i}条 ${LONG}` : `第${i}条`);
    await newestInView(lin, `第${i}条`);
  }
  // A picture goes up from 陈默's own window; its thumbnail loads after the bubble is in the list.
  await chen.getByTestId('picture-input').setInputFiles({ name: 'tall.png', mimeType: 'image/png', buffer: png(300, 900) });
  await expect(items(lin).last().getByTestId('picture')).toBeVisible();
  await expect.poll(() => items(lin).last().getByTestId('picture').locator('img').evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0)).toBe(true);
  await expect(items(lin).last()).toBeInViewport({ ratio: 1 });
  await expect.poll(() => belowFold(lin)).toBeLessThanOrEqual(20);

  await toLin(15, { id: 1, itemId: 1, name: '开心', type: 1 });
  await expect(items(lin).last().getByTestId('sticker-picture')).toBeVisible();
  await expect(items(lin).last()).toBeInViewport({ ratio: 1 });
  await expect.poll(() => belowFold(lin)).toBeLessThanOrEqual(20);

  await toLin(4, { bucket: 'ovix-chat-space', file: 'u0000000000000000000000000000001.pdf', name: '周报 v2.pdf', size: 20480 });
  await newestInView(lin, '周报 v2.pdf');
  for (let i = 13; i <= 20; i++) {
    await toLin(0, `第${i}条\n第二行\n第三行`);
    await newestInView(lin, `第${i}条`);
  }

  // Opened again (a reload, pictures loading afresh), the conversation shows its newest message.
  await lin.reload();
  await expect(items(lin).last()).toContainText('第20条');
  await expect(items(lin).last()).toBeInViewport({ ratio: 1 });
  await expect.poll(() => belowFold(lin)).toBeLessThanOrEqual(20);
});

test('a reader at the bottom of a group sees messages and notices arrive', async () => {
  // 周末羽毛球 belongs to 陈默; his rename and notice reach the members as notices in the chat.
  const BADMINTON = 2;
  await openChat(lin, server.apiBase, BADMINTON, '3');
  for (let i = 1; i <= 10; i++) {
    await toGroup(BADMINTON, `群消息${i} ${i % 3 === 0 ? LONG : ''}`);
    await newestInView(lin, `群消息${i}`);
  }
  await post(`/group/${BADMINTON}/name?name=${encodeURIComponent('周六羽毛球')}`, {}, 'PATCH');
  await newestInView(lin, '周六羽毛球');
  await post('/group/notice/add', { groupId: BADMINTON, text: '周六上午九点体育馆见' });
  await newestInView(lin, '周六上午九点体育馆见');
  await toGroup(BADMINTON, '群消息11');
  await newestInView(lin, '群消息11');
});

test('a reader who scrolled up keeps their place and is told of what arrived below', async () => {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  for (let i = 1; i <= 12; i++) await toLin(0, `往上翻${i} ${LONG}`);
  await newestInView(lin, '往上翻12');
  await list(lin).evaluate((el) => el.scrollTo(0, el.scrollHeight / 2));
  const place = await list(lin).evaluate((el) => el.scrollTop);
  // Scrolling to the middle of a page does not load older ones; wait out the scroll event all the same.
  await expect.poll(() => list(lin).evaluate((el) => el.scrollTop)).toBe(place);

  for (let i = 1; i <= 3; i++) await toLin(0, `上面看着呢${i}`);
  await expect(items(lin).last()).toContainText('上面看着呢3');
  const cue = lin.getByTestId('new-below');
  await expect(cue).toHaveText(/3条新消息/);
  expect(await list(lin).evaluate((el) => el.scrollTop)).toBe(place);
  await expect(items(lin).last()).not.toBeInViewport();

  await cue.click();
  await expect(items(lin).last()).toBeInViewport({ ratio: 1 });
  await expect(cue).toHaveCount(0);
  // At the bottom again, the next message is followed.
  await toLin(0, '又到底了');
  await newestInView(lin, '又到底了');
});
