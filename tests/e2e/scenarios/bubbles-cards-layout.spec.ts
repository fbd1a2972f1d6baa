// How malformed media bubbles, missing avatars, a long motto, a long group notice and the call record pages lay
// out in Chromium. Screenshots of each go to test-results/ for a look.
import { test, expect, type Locator, type Page } from '@playwright/test';
import type { Devserver } from '../support/devserver';
import { CHEN, LIN, PRODUCT_GROUP, openChat, useChatPair } from '../support/chat';
import { apiLogin } from '../support/peer';

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chenToken: string;
test.beforeAll(async () => {
  ({ server, lin } = pair);
  chenToken = await apiLogin(server.apiBase, CHEN.phone);
});

async function chenSends(format: number, content: unknown) {
  const answer = await fetch(`${server.apiBase}/message`, {
    method: 'POST',
    headers: { 'access-token': chenToken, 'content-type': 'application/json' },
    body: JSON.stringify({ uid: LIN.id, content: typeof content === 'string' ? content : JSON.stringify(content), format, title: '{}' }),
  });
  expect(((await answer.json()) as { code: number }).code).toBe(200);
}

const box = async (l: Locator) => (await l.boundingBox())!;
const shot = (page: Page, name: string) => page.screenshot({ path: test.info().outputPath(`${name}.png`) });

test('malformed picture and video bubbles keep a box of their own; a card without an avatar shows the default one', async () => {
  await chenSends(1, { tw: -5, th: 'wide', image: 'missing.png' });
  await chenSends(1, { tw: 100000, th: 1, image: 'thin.png' });
  await chenSends(1, {});
  await chenSends(3, { width: 'Infinity', height: 0, image: 'cover.jpg', video: 'nope.mp4' });
  await chenSends(14, { id: 99999, name: '没有头像的人' });
  await expect(lin.locator(`[data-reply="chat:${CHEN.id}"]`)).toContainText('[名片]', { timeout: 20_000 });
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await expect(lin.getByTestId('contact-card').last()).toBeVisible();

  const media = lin.locator('[data-test="picture"], [data-test="video"]');
  await expect(media).toHaveCount(4);
  for (const bubble of await media.all()) {
    const { width, height } = await box(bubble);
    expect(width).toBeGreaterThanOrEqual(40);
    expect(width).toBeLessThanOrEqual(200);
    expect(height).toBeGreaterThanOrEqual(40);
    expect(height).toBeLessThanOrEqual(200);
  }
  const card = lin.getByTestId('contact-card').last().locator('img');
  await expect(card).toHaveAttribute('src', '/assets/default-avatar.svg');
  await expect.poll(() => card.evaluate((el: HTMLImageElement) => el.naturalWidth)).toBeGreaterThan(0);
  await shot(lin, 'media-bubbles');
});

test('a long motto wraps inside the person card and its buttons keep one line', async () => {
  const motto = '长'.repeat(100) + ' https://example.net/' + 'x'.repeat(70);
  await chenSends(0, '看看我的签名');
  await expect(lin.locator(`[data-reply="chat:${CHEN.id}"]`)).toContainText('看看我的签名', { timeout: 20_000 });
  // 陈默's stored record with a long motto, as a change of it lands in 林晓's store.
  await lin.evaluate(
    ([userId, peer, motto]) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open(`ovixWeb_${userId}`);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const users = open.result.transaction('Users', 'readwrite').objectStore('Users');
          const read = users.get(peer);
          read.onsuccess = () => {
            const write = users.put({ ...read.result, motto });
            write.onsuccess = () => resolve();
            write.onerror = () => reject(write.error);
          };
        };
      }),
    [LIN.id, CHEN.id, motto] as const,
  );
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await lin.getByTestId('message-item').filter({ hasText: '看看我的签名' }).locator('.message-item__avatar').click();

  const userCard = lin.getByTestId('user-card');
  await expect(userCard).toContainText('长长长');
  const cardBox = await box(userCard);
  const mottoBox = await box(userCard.locator('.card-motto'));
  expect(mottoBox.x + mottoBox.width).toBeLessThanOrEqual(cardBox.x + cardBox.width);
  expect(mottoBox.y + mottoBox.height).toBeLessThanOrEqual(cardBox.y + cardBox.height);
  const buttons = userCard.locator('.card-actions button');
  expect(await buttons.count()).toBeGreaterThan(2);
  for (const button of await buttons.all()) {
    // One line of 12 px text and its padding.
    expect((await box(button)).height).toBeLessThan(32);
  }
  await shot(lin, 'person-card');
});

test('the group notice label stays on one line beside a long notice', async () => {
  // The settings panel beside the chat is narrow: the demo group's notice is longer than its row there.
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
  await lin.getByTestId('group-settings-button').click();
  const row = lin.getByTestId('group-settings').getByTestId('group-notice-row');
  await expect(row.getByTestId('group-notice')).toContainText('欢迎加入澜歌产品群');
  const label = await box(row.locator('span').first());
  expect(label.height).toBeLessThan(24);
  expect(label.width).toBeGreaterThan(30);
  await shot(lin, 'group-notice');
});

test('the call record pages lay out without the empty side list, avatars beside the title', async () => {
  await lin.goto(`${server.apiBase}/callList`);
  await expect(lin.getByTestId('call-pages')).toBeVisible();
  const now = new Date();
  now.setHours(0, 1, 2);
  await lin.evaluate(
    ([userId, createTime]) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open(`ovixWeb_${userId}`);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('Calls', 'readwrite');
          tx.objectStore('Calls').add({
            receiver: 10001, sender: 10001, video: 1, audio: 0, content: '已接通', action: '912', format: 0, unread: 0, extra: 'tag',
            callTime: '00:01:05', createTime, memberList: JSON.stringify({ 10001: '林晓', 10002: '陈默', 10003: '王芳', 10004: '赵磊' }),
          });
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
      }),
    [LIN.id, now.getTime()] as const,
  );
  await lin.reload();
  const record = lin.getByTestId('call-record').first();
  await expect(record).toContainText('林晓发起了视频通话');
  await expect(lin.getByText('暂无内容')).toBeHidden();
  const avatars = await box(record.locator('.call-pages__avatars'));
  const title = await box(record.getByTestId('call-record-title'));
  expect(avatars.x + avatars.width).toBeLessThanOrEqual(title.x);
  await record.click();
  await expect(lin.getByTestId('call-record-end')).toHaveText(/^结束时间：\d{4}年\d{2}月\d{2}日 00:01:02$/);
  await shot(lin, 'call-records');
});
