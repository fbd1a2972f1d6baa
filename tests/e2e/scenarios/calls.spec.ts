// One-to-one calls between 林晓 and 陈默 in two browser contexts through the reference server: a video call
// that connects peer to peer on loopback and ends with a record on both sides, and a refused voice call.
import { expect, test, type Page } from '@playwright/test';
import { bubble, CHEN, LIN, openChat, useChatPair } from '../support/chat';

const pair = useChatPair();

test.beforeAll(async () => {
  await openChat(pair.lin, pair.server.apiBase, CHEN.id, '0');
  await openChat(pair.chen, pair.server.apiBase, LIN.id, '0');
});

const box = (page: Page) => page.getByTestId('call-box');
const status = (page: Page) => page.getByTestId('call-status');

/** Frames shown so far by the large video, and whether it plays the peer (only the local preview is muted). */
function largeVideo(page: Page) {
  return page.getByTestId('call-large-video').evaluate((v: HTMLVideoElement) => ({
    frames: v.getVideoPlaybackQuality().totalVideoFrames,
    remote: !v.muted && v.srcObject instanceof MediaStream && v.srcObject.getVideoTracks().length === 1,
  }));
}

test('a video call connects both sides with live media and ends with a record in both chats', async () => {
  const { lin, chen } = pair;
  await lin.getByTestId('call-video').click();
  await expect(box(lin)).toBeVisible();
  await expect(lin.getByTestId('call-title')).toHaveText('视频通话');
  await expect(status(lin)).toHaveText('正在等待对方接听');

  await expect(box(chen)).toBeVisible();
  await expect(status(chen)).toHaveText('对方正在请求与您视频通话');
  await expect(chen.getByTestId('call-peer-name')).toHaveText(LIN.name);
  await chen.getByTestId('call-accept').click();

  for (const page of [lin, chen]) {
    await expect(status(page)).toHaveText(/^\d\d:\d\d:\d\d$/, { timeout: 20_000 });
    // The peer's camera arrives: the large video plays it, unmuted, and its frames keep coming.
    await expect.poll(async () => (await largeVideo(page)).remote, { timeout: 20_000 }).toBe(true);
    const before = (await largeVideo(page)).frames;
    await expect.poll(async () => (await largeVideo(page)).frames, { timeout: 20_000 }).toBeGreaterThan(before + 5);
    await expect(page.getByTestId('call-mic')).toBeVisible();
  }
  await expect(status(lin)).not.toHaveText('00:00:00');

  await lin.getByTestId('call-hangup').click();
  await expect(box(lin)).toBeHidden();
  await expect(box(chen)).toBeHidden();
  await expect(bubble(lin, /通话结束 \d\d:\d\d:\d\d/)).toHaveCount(1);
  await expect(bubble(chen, /通话结束 \d\d:\d\d:\d\d/)).toHaveCount(1);
});

test('a refused voice call leaves 已拒绝 with the callee and 对方已拒绝 with the caller', async () => {
  const { lin, chen } = pair;
  await lin.getByTestId('call-voice').click();
  await expect(lin.getByTestId('call-title')).toHaveText('音频通话');
  await expect(status(chen)).toHaveText('对方正在请求与您语音通话');
  await chen.getByTestId('call-hangup').click();

  await expect(lin.getByText('对方拒绝通话')).toBeVisible();
  await expect(box(lin)).toBeHidden();
  await expect(box(chen)).toBeHidden();
  await expect(bubble(lin, '对方已拒绝')).toHaveCount(1);
  await expect(bubble(chen, '已拒绝')).toHaveCount(1);
});

test('a voice call record calls again by voice; hanging up before acceptance cancels on both sides', async () => {
  const { lin, chen } = pair;
  await bubble(lin, '对方已拒绝').getByTestId('call-record').click();
  await expect(lin.getByTestId('call-title')).toHaveText('音频通话');
  await expect(status(chen)).toHaveText('对方正在请求与您语音通话');
  // The callee's window is up and ringing before the caller gives up.
  await expect(chen.getByTestId('call-accept')).toBeVisible();
  await lin.getByTestId('call-hangup').click();

  await expect(box(chen)).toBeHidden();
  await expect(bubble(lin, /^(?!.*对方).*已取消/)).toHaveCount(1);
  await expect(bubble(chen, '对方已取消')).toHaveCount(1);
});

test("an unanswered call is cancelled after 60 seconds by the caller's clock", async () => {
  const { lin, chen } = pair;
  await lin.clock.install();
  await openChat(lin, pair.server.apiBase, CHEN.id, '0');
  await lin.getByTestId('call-video').click();
  await expect(status(chen)).toHaveText('对方正在请求与您视频通话');

  await lin.clock.fastForward(59_000);
  await expect(box(lin)).toBeVisible();
  await lin.clock.fastForward(2_000);
  await expect(lin.getByText('正在取消通话')).toBeVisible();
  await lin.clock.runFor(2_000);
  await expect(box(lin)).toBeHidden();
  await expect(box(chen)).toBeHidden();
  await expect(bubble(lin, /^(?!.*对方).*已取消/)).toHaveCount(2);
  await expect(bubble(chen, '对方已取消')).toHaveCount(2);
});
