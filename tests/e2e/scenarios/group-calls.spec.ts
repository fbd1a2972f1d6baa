// A group video call among 林晓, 陈默 and 王芳 of the product group, through the reference server: 林晓 picks
// the two from the group chat, both join, everybody receives the two others' live media over a full mesh on
// loopback; 王芳 leaves and the other two go on; 林晓 ends it and the call's notice shows in the group chat.
import { expect, test, type Browser, type Page } from '@playwright/test';
import { bubble, CHEN, LIN, loggedIn, openChat, PRODUCT_GROUP } from '../support/chat';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium } from '../support/session';

const WANG = { phone: '13800000003', id: 10003, name: '王芳' };

let server: Devserver;
let browser: Browser;
let lin: Page, chen: Page, wang: Page;

test.beforeAll(async () => {
  test.setTimeout(240_000);
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
  [lin, chen, wang] = await Promise.all([LIN, CHEN, WANG].map((p) => loggedIn(browser, server.apiBase, p.phone)));
  await openChat(lin, server.apiBase, PRODUCT_GROUP, '3');
});

test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const box = (page: Page) => page.getByTestId('group-call-box');
const tile = (page: Page, id: number) => page.getByTestId(`group-call-tile-${id}`);

/** Frames shown so far by a participant's tile, and whether it plays a remote video track. */
function tileVideo(page: Page, id: number) {
  return tile(page, id)
    .locator('video')
    .evaluate((v: HTMLVideoElement) => ({
      frames: v.getVideoPlaybackQuality().totalVideoFrames,
      remote: !v.muted && v.srcObject instanceof MediaStream && v.srcObject.getVideoTracks().length === 1,
    }));
}

async function expectLiveVideo(page: Page, id: number) {
  await expect.poll(async () => (await tileVideo(page, id)).remote, { timeout: 30_000 }).toBe(true);
  const before = (await tileVideo(page, id)).frames;
  await expect.poll(async () => (await tileVideo(page, id)).frames, { timeout: 30_000 }).toBeGreaterThan(before + 5);
}

test('three people meet in a group video call, one leaves, the others go on, and the call leaves its notice', async () => {
  test.setTimeout(240_000);
  await lin.getByTestId('group-call-video').click();
  const picker = lin.getByTestId('group-call-picker');
  await expect(picker).toContainText('选择群成员');
  // 林晓 keeps the remark 老陈 for 陈默, and the picker shows people by the names this user gave them.
  await picker.getByTestId('group-call-candidate').filter({ hasText: '老陈' }).click();
  await picker.getByTestId('group-call-candidate').filter({ hasText: WANG.name }).click();
  await expect(picker.getByTestId('group-call-chosen')).toHaveCount(2);
  await picker.getByTestId('group-call-invite').click();

  await expect(box(lin)).toBeVisible();
  await expect(lin.getByTestId('group-call-title')).toHaveText('视频通话');
  await expect(lin.getByTestId('group-call-timer')).toHaveText('等待接听');
  for (const page of [chen, wang]) {
    await expect(box(page)).toBeVisible({ timeout: 20_000 });
    await expect(page.getByTestId('group-call-name')).toHaveText([LIN.name, CHEN.name, WANG.name]);
    await expect(page.getByTestId('group-call-accept')).toBeEnabled({ timeout: 20_000 });
  }
  await chen.getByTestId('group-call-accept').click();
  await wang.getByTestId('group-call-accept').click();

  // A full mesh: everybody sees both others.
  const people = [
    [lin, LIN.id],
    [chen, CHEN.id],
    [wang, WANG.id],
  ] as const;
  for (const [page, self] of people) {
    for (const [, other] of people) if (other !== self) await expectLiveVideo(page, other);
    await expect(page.getByTestId('group-call-timer')).toHaveText(/^\d\d:\d\d:\d\d$/);
  }

  // 王芳 leaves; the two others mark her gone and keep each other.
  await wang.getByTestId('group-call-hangup').click();
  await expect(box(wang)).toBeHidden();
  for (const page of [lin, chen]) await expect(tile(page, WANG.id)).toContainText('已离开');
  await expectLiveVideo(lin, CHEN.id);
  await expectLiveVideo(chen, LIN.id);

  // The caller ends the meeting for everybody.
  await lin.getByTestId('group-call-hangup').click();
  await lin.getByTestId('group-call-finish').click();
  await expect(box(lin)).toBeHidden();
  await expect(box(chen)).toBeHidden();

  await expect(bubble(lin, /林晓发起的视频通话已结束，通话时长 \d\d:\d\d:\d\d/)).toHaveCount(1);
  for (const page of [chen, wang]) {
    await openChat(page, server.apiBase, PRODUCT_GROUP, '3');
    await expect(bubble(page, /林晓发起的视频通话已结束/)).toHaveCount(1);
  }

  // The call pages list the record; its details show it was connected.
  await lin.goto(`${server.apiBase}/callList`);
  const record = lin.getByTestId('call-record');
  await expect(record).toHaveCount(1);
  await expect(record).toContainText('林晓发起了视频通话');
  await expect(record).toContainText('(3人)林晓,陈默,王芳');
  await record.click();
  await expect(lin.getByTestId('call-record-note')).toHaveText('备注：已接通');
});
