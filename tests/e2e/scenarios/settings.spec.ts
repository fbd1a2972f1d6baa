// The settings page through the devserver: 林晓 changes her name (the tool bar follows at once) and her avatar
// (the picture under her id is replaced); 陈默 synchronises and sees the new name. The message-sound switch
// silences the chime of an incoming message and brings it back; a chosen skin is applied and survives a reload.
import { test, expect, type Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { CHEN, LIN, useChatPair } from '../support/chat';
import { entry } from '../support/conversations';
import { apiLogin, sendText } from '../support/peer';
import { toast } from '../support/session';

const pair = useChatPair();
const NEW_NAME = '林晓晓';
const MIDNIGHT = 'linear-gradient(135deg, #14b3ff, #b61eff)';
const picture = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../client/public/assets/logo.png'));

async function openSettings(page: Page, tab: 'profile' | 'general') {
  await page.getByTestId('menu-setting').click();
  const layer = page.locator('.ovix-settings-layer');
  await expect(layer.getByTestId('settings-page')).toBeVisible();
  await layer.locator(`#tab-${tab}`).click();
  return layer;
}

async function closeSettings(page: Page) {
  await page.locator('.ovix-settings-layer .el-dialog__headerbtn').click();
  await expect(page.locator('.ovix-settings-layer')).toBeHidden();
}

async function avatarBytes(apiBase: string, id: number): Promise<Buffer> {
  const answer = await fetch(`${apiBase}/file/ovix-user-icon/${id}`);
  return answer.ok ? Buffer.from(await answer.arrayBuffer()) : Buffer.alloc(0);
}

test('a new name and avatar: the tool bar follows at once and the peer sees the name after synchronising', async () => {
  test.setTimeout(120_000);
  const { lin, chen, server } = pair;
  const layer = await openSettings(lin, 'profile');
  await expect(layer.getByTestId('settings-name')).toHaveText(LIN.name);

  await layer.getByTestId('settings-edit-name').click();
  const edit = lin.locator('.ovix-profile-edit');
  await expect(edit.locator('input')).toHaveValue(LIN.name);
  await edit.locator('input').fill('   ');
  await edit.getByRole('button', { name: '确定' }).click();
  await expect(toast(lin, '昵称不能为空')).toBeVisible();
  await edit.locator('input').fill(NEW_NAME);
  await edit.getByRole('button', { name: '确定' }).click();
  await expect(edit).toBeHidden();
  await expect(layer.getByTestId('settings-name')).toHaveText(NEW_NAME);
  await expect(lin.getByTestId('toolbar-name')).toHaveText(NEW_NAME);

  const before = await avatarBytes(server.apiBase, LIN.id);
  await layer.getByTestId('settings-avatar-input').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: picture });
  const cropper = lin.locator('.ovix-avatar-cropper');
  await expect(cropper.locator('.cropper-crop-box')).toBeVisible();
  await cropper.getByTestId('crop-confirm').click();
  await expect(cropper).toBeHidden();
  await expect(layer.getByTestId('settings-avatar')).toHaveAttribute('src', /^data:image\/png/);
  await expect.poll(async () => (await avatarBytes(server.apiBase, LIN.id)).equals(before), { timeout: 20_000 }).toBe(false);
  const after = await avatarBytes(server.apiBase, LIN.id);
  expect([after.readUInt32BE(16), after.readUInt32BE(20)]).toEqual([256, 256]);   // the PNG's width and height
  await closeSettings(lin);

  // 陈默's list still has the old name until the account data is fetched again.
  const chenLayer = await openSettings(chen, 'profile');
  await chenLayer.getByTestId('settings-sync').click();
  await chen.locator('.el-message-box').getByRole('button', { name: '确定' }).click();
  await expect(toast(chen, '同步成功!')).toBeVisible({ timeout: 20_000 });
  await closeSettings(chen);
  await chen.getByTestId('menu-contact').click();
  await expect(chen.getByTestId('contact-person').filter({ hasText: NEW_NAME })).toBeVisible();
});

test('the message sound switch silences the chime of an incoming message and brings it back', async () => {
  test.setTimeout(90_000);
  const { lin, server } = pair;
  await lin.getByTestId('menu-chat').click();
  await lin.evaluate(() => {
    const w = window as unknown as { plays: number };
    w.plays = 0;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      w.plays++;
      return play.call(this);
    };
  });
  const plays = () => lin.evaluate(() => (window as unknown as { plays: number }).plays);
  const chenToken = await apiLogin(server.apiBase, CHEN.phone);

  const layer = await openSettings(lin, 'general');
  const sound = layer.getByTestId('settings-sound-message');
  await sound.click();
  await expect(sound).not.toHaveClass(/is-checked/);
  expect(JSON.parse((await lin.evaluate(() => localStorage.getItem('ovix_notification_sounds'))) ?? '{}')).toMatchObject({ message: false });
  await closeSettings(lin);
  await sendText(server.apiBase, chenToken, LIN.id, '静音时的消息');
  await expect(entry(lin, 'chat', CHEN.id)).toContainText('静音时的消息');
  await lin.waitForTimeout(1000);
  expect(await plays()).toBe(0);

  await openSettings(lin, 'general');
  await sound.click();
  await expect(sound).toHaveClass(/is-checked/);
  await closeSettings(lin);
  await sendText(server.apiBase, chenToken, LIN.id, '有声音的消息');
  await expect(entry(lin, 'chat', CHEN.id)).toContainText('有声音的消息');
  await expect.poll(plays).toBe(1);
});

test('a chosen skin is applied across the window and survives a reload', async () => {
  test.setTimeout(90_000);
  const { lin, server } = pair;
  await lin.getByTestId('menu-skin').click();
  await expect(lin.getByTestId('skin-view')).toBeVisible();
  await lin.getByTestId('skin-colour-午夜迷情').click();
  await expect(lin.getByTestId('skin-colour-午夜迷情')).toHaveClass(/chosen/);
  await lin.getByTestId('win-close').click();

  const layoutBackground = () =>
    lin.getByTestId('main-layout').evaluate((el) => getComputedStyle(el).backgroundImage);
  const midnight = /linear-gradient\(135deg, rgb\(20, 179, 255\), rgb\(182, 30, 255\)\)/;
  await expect.poll(layoutBackground).toMatch(midnight);

  await lin.goto(server.apiBase + '/');
  await expect(lin.getByTestId('main-layout')).toBeVisible({ timeout: 30_000 });
  await expect.poll(layoutBackground).toMatch(midnight);
  expect(await lin.evaluate(() => localStorage.getItem('skin3.0'))).toBe(MIDNIGHT);

  // A picture skin shows its picture, served from the client's own files.
  await lin.getByTestId('menu-skin').click();
  await lin.getByTestId('skin-picture-3').click();
  await lin.getByTestId('win-close').click();
  await expect.poll(layoutBackground).toMatch(/url\(".*\/static\/skin\/img-skin03\.jpg"\)/);
  const served = await fetch(server.apiBase + '/static/skin/img-skin03.jpg');
  expect(served.headers.get('content-type')).toContain('image/jpeg');
});
