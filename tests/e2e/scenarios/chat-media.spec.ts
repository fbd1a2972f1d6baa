// Media messages between two people through the reference server: a picture, a GIF, a video, a file that downloads
// with the same bytes, a failed upload and its re-send, paste and drop, a location, a sticker, the sticker shop,
// and a voice clip from Chromium's generated microphone.
import { test, expect, type Page } from '@playwright/test';
import { png } from '../support/png';
import type { Devserver } from '../support/devserver';
import { CHEN, LIN, openChat, useChatPair } from '../support/chat';
import { toast } from '../support/session';
import { startMapFixture, TILE_COLOUR, useMapFixture, type MapFixture } from '../support/map-fixture';

const pair = useChatPair();
let server: Devserver;
let lin: Page;
let chen: Page;
let map: MapFixture;
test.beforeAll(async () => {
  ({ server, lin, chen } = pair);
  map = await startMapFixture([{ display_name: '外滩观景台, 中山东一路, 上海', lat: '31.2400', lon: '121.4900' }]);
  await useMapFixture(lin, map);
});
test.afterAll(() => map?.stop());

async function openPeerChats() {
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await openChat(chen, server.apiBase, LIN.id, '0');
}

/** The content of the newest stored message of this format in the person's local store. */
async function lastContent<T>(page: Page, userId: number, format: number): Promise<T> {
  return page.evaluate(
    async ([userId, format]) => {
      const rows = await new Promise<Array<{ format: number; content: string }>>((resolve, reject) => {
        const open = indexedDB.open(`ovixWeb_${userId}`);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const req = open.result.transaction('Messages').objectStore('Messages').getAll();
          req.onsuccess = () => resolve(req.result);
        };
      });
      return JSON.parse(rows.filter((r) => Number(r.format) === format).pop()!.content);
    },
    [userId, format] as const,
  );
}

const loaded = (img: ReturnType<Page['locator']>) => img.evaluate((el: HTMLImageElement) => el.complete && el.naturalWidth > 0);

test('a picture reaches the peer as a thumbnail from the server, fitted into the bubble', async () => {
  await openPeerChats();
  await lin.getByTestId('picture-input').setInputFiles({ name: 'wide.png', mimeType: 'image/png', buffer: png(960, 480) });

  const mine = lin.getByTestId('picture').last();
  await expect(mine.locator('img')).toHaveAttribute('src', /^data:image\/png/);
  await expect(lin.getByTestId('message-item').last().getByTestId('uploading')).toHaveCount(0);

  const theirs = chen.getByTestId('picture').last();
  const img = theirs.locator('img');
  await expect(img).toHaveAttribute('src', new RegExp(`^${server.apiBase}/file/ovix-chat-space/u[0-9A-Za-z]{31}\\.png$`));
  await expect.poll(() => loaded(img)).toBe(true);
  // 960 × 480 went up as a 480 × 240 thumbnail, shown 200 × 100.
  expect(await img.evaluate((el: HTMLImageElement) => [el.naturalWidth, el.naturalHeight, el.width, el.height])).toEqual([480, 240, 200, 100]);

  // A click previews the full picture.
  await theirs.click();
  const full = chen.locator('.el-image-viewer__wrapper img.el-image-viewer__img');
  await expect(full).toHaveAttribute('src', new RegExp(`^${server.apiBase}/file/ovix-chat-space/u[0-9A-Za-z]{31}\\.png$`));
  await expect.poll(() => full.evaluate((el: HTMLImageElement) => el.naturalWidth)).toBe(960);
  await chen.keyboard.press('Escape');
  await expect(full).toHaveCount(0);
});

test('a GIF goes up unchanged, as thumbnail and as picture', async () => {
  await openPeerChats();
  const gif = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');
  await lin.getByTestId('picture-input').setInputFiles({ name: 'dot.GIF', mimeType: 'image/gif', buffer: gif });
  type Picture = { thumb: string; image: string; tw: number; th: number };
  await expect.poll(async () => (await lastContent<Picture>(chen, CHEN.id, 1)).thumb).toMatch(/\.gif$/);
  await expect.poll(() => loaded(chen.getByTestId('picture').last().locator('img'))).toBe(true);
  const content = await lastContent<Picture>(chen, CHEN.id, 1);
  expect(content).toMatchObject({ tw: 1, th: 1 });
  for (const key of [content.thumb, content.image]) {
    expect(key).toMatch(/\.gif$/);
    const stored = await chen.request.get(`${server.apiBase}/file/ovix-chat-space/${key}`);
    expect((await stored.body()).equals(gif)).toBe(true);
  }
});

test('a video reaches the peer with its cover and plays in the preview layer', async () => {
  await openPeerChats();
  // A short portrait WebM recorded from a canvas in the page, so the test needs no video file.
  const base64 = await lin.evaluate(async () => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 320, height: 480 });
    const ctx = canvas.getContext('2d')!;
    const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm' });
    const chunks: Blob[] = [];
    recorder.ondataavailable = (e) => chunks.push(e.data);
    const stopped = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start();
    for (let i = 0; i < 30; i++) {
      ctx.fillStyle = `hsl(${i * 12}, 70%, 50%)`;
      ctx.fillRect(0, 0, 320, 480);
      await new Promise((r) => setTimeout(r, 40));
    }
    recorder.stop();
    await stopped;
    const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  });
  await lin.getByTestId('video-input').setInputFiles({ name: 'clip.webm', mimeType: 'video/webm', buffer: Buffer.from(base64, 'base64') });

  await expect(lin.getByTestId('video').last().locator('img')).toHaveAttribute('src', /^data:image\/png/);
  const theirs = chen.getByTestId('video').last();
  const cover = theirs.locator('img');
  await expect(cover).toHaveAttribute('src', new RegExp(`^${server.apiBase}/file/ovix-chat-space/u[0-9A-Za-z]{31}\\.png$`));
  await expect.poll(() => loaded(cover)).toBe(true);
  // Portrait 320 × 480: shown 133 × 200.
  expect(await cover.evaluate((el: HTMLImageElement) => [el.width, el.height])).toEqual([133, 200]);

  await theirs.click();
  const player = chen.getByTestId('video-layer').locator('video');
  await expect(player).toHaveAttribute('src', new RegExp(`/file/ovix-chat-space/u[0-9A-Za-z]{31}\\.mp4$`));
  await expect.poll(() => player.evaluate((v: HTMLVideoElement) => v.readyState >= 1 && v.videoHeight)).toBe(480);
  await chen.getByTestId('video-layer').click({ position: { x: 5, y: 5 } });
});

test('a file reaches the peer as a card and downloads under its name with the same bytes', async () => {
  await openPeerChats();
  const bytes = Buffer.from('季度报告\n' + 'x'.repeat(3000), 'utf8');
  await lin.getByTestId('file-input').setInputFiles({ name: '季度报告.txt', mimeType: 'text/plain', buffer: bytes });

  const card = chen.getByTestId('file-card').filter({ hasText: '季度报告.txt' });
  await expect(card).toContainText(`${(bytes.length / 1024).toFixed(2)}KB`);
  const [download] = await Promise.all([chen.waitForEvent('download'), card.click()]);
  expect(download.suggestedFilename()).toBe('季度报告.txt');
  const stream = await download.createReadStream();
  const chunks: Buffer[] = [];
  for await (const c of stream) chunks.push(c as Buffer);
  expect(Buffer.concat(chunks).equals(bytes)).toBe(true);
});

test('a file whose upload fails is marked failed with an error, and the red mark uploads and sends it', async () => {
  await openPeerChats();
  await lin.route('**/file/upload', (route) => route.abort());
  await lin.getByTestId('file-input').setInputFiles({ name: '重试.txt', mimeType: 'text/plain', buffer: Buffer.from('again') });
  const mine = lin.getByTestId('message-item').filter({ hasText: '重试.txt' });
  await expect(mine.getByTestId('resend')).toBeVisible();
  await expect(toast(lin, '文件上传失败')).toBeVisible();
  await expect(chen.getByTestId('file-card').filter({ hasText: '重试.txt' })).toHaveCount(0);

  await lin.unroute('**/file/upload');
  await mine.getByTestId('resend').click();
  await expect(mine.getByTestId('resend')).toHaveCount(0);
  await expect(chen.getByTestId('file-card').filter({ hasText: '重试.txt' })).toBeVisible();
});

test('a pasted file and a dropped picture wait in the confirm view', async () => {
  await openPeerChats();
  await lin.getByTestId('chat-editor').evaluate((editor) => {
    const data = new DataTransfer();
    data.items.add(new File(['粘贴的内容'], '粘贴.txt', { type: 'text/plain' }));
    editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(lin.getByTestId('paste-confirm')).toContainText('粘贴.txt');
  await expect(lin.getByTestId('paste-confirm')).toContainText('1KB');
  await lin.getByTestId('paste-send').click();
  await expect(chen.getByTestId('file-card').filter({ hasText: '粘贴.txt' })).toBeVisible();

  const drop = (files: Array<{ name: string; base64: string; type: string }>) =>
    lin.getByTestId('chat-view').evaluate((view, list) => {
      const data = new DataTransfer();
      for (const f of list) data.items.add(new File([Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
      view.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      view.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, files);
  const picture = { name: 'drop.png', base64: png(120, 90).toString('base64'), type: 'image/png' };
  await drop([picture]);
  await expect(lin.getByTestId('paste-confirm').locator('img')).toBeVisible();
  await lin.getByTestId('paste-send').click();
  const theirs = chen.getByTestId('picture').last().locator('img');
  await expect(theirs).toHaveAttribute('width', '120');
  await expect.poll(() => loaded(theirs)).toBe(true);
});

test('a location found by its address reaches the peer with its name and a snapshot of the map', async () => {
  await openPeerChats();
  await lin.getByTestId('location-button').click();
  await lin.getByTestId('location-send').click();
  await expect(toast(lin, '请先在地图上点选一个位置')).toBeVisible();
  // The configured map: its tiles and its attribution.
  await expect(lin.getByTestId('location-map').locator('img.leaflet-tile-loaded').first()).toBeVisible();
  await expect(lin.getByTestId('location-map')).toContainText('© Test Map');

  await lin.getByTestId('location-search').fill('不存在的地方');
  await lin.getByTestId('location-search-button').click();
  await expect(lin.getByTestId('location-results')).toContainText('没有找到这个地址');
  await lin.getByTestId('location-search').fill('外滩');
  await lin.getByTestId('location-search-button').click();
  await lin.getByTestId('location-result').first().click();
  await expect(lin.getByTestId('location-point')).toHaveText('31.24, 121.49');
  await expect(lin.getByTestId('location-address')).toHaveValue('外滩观景台, 中山东一路, 上海');
  await lin.getByTestId('location-send').click();

  const theirs = chen.getByTestId('location').last();
  await expect(theirs).toContainText('外滩观景台');
  const snapshot = theirs.locator('img');
  await expect(snapshot).toHaveAttribute('src', new RegExp(`/file/ovix-chat-space/u[0-9A-Za-z]{31}\\.jpg$`));
  await expect.poll(() => loaded(snapshot)).toBe(true);
  expect(await snapshot.evaluate((el: HTMLImageElement) => [el.naturalWidth, el.naturalHeight])).toEqual([200, 100]);
  // The snapshot shows the map's tiles (away from the pin and the name strip), not an empty grid.
  const corner = await snapshot.evaluate((el: HTMLImageElement) => {
    const canvas = document.createElement('canvas');
    canvas.width = 200;
    canvas.height = 100;
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(el, 0, 0);
    return [...ctx.getImageData(12, 12, 1, 1).data.slice(0, 3)];
  });
  corner.forEach((value, i) => expect(Math.abs(value - TILE_COLOUR[i])).toBeLessThan(12));
  expect(map.requests.some((r) => r.startsWith('/tiles/16/'))).toBe(true);
});

test('refuses a picture over 10 MB before anything is shown', async () => {
  await openPeerChats();
  const before = await lin.getByTestId('message-item').count();
  await lin.getByTestId('picture-input').setInputFiles({ name: 'huge.jpg', mimeType: 'image/jpeg', buffer: Buffer.alloc(10 * 1024 * 1024 + 1) });
  await expect(toast(lin, '请选择10MB以内的图片！')).toBeVisible();
  await expect(lin.getByTestId('message-item')).toHaveCount(before);
});

test('a sticker from a pack tab reaches the peer; typed text stays in the editor', async () => {
  await openPeerChats();
  await lin.getByTestId('chat-editor').click();
  await lin.getByTestId('chat-editor').pressSequentially('留着');
  await lin.getByTestId('emoji-button').click();
  await lin.getByTestId('pack-tab').first().click();
  await lin.getByTestId('sticker').filter({ has: lin.locator('img[alt="点赞"]') }).click();

  const theirs = chen.getByTestId('sticker-picture').last();
  await expect(theirs).toHaveAttribute('src', `${server.apiBase}/file/ovix-emoticon-item/2`);
  await expect.poll(() => loaded(theirs)).toBe(true);
  await expect(lin.getByTestId('chat-editor')).toHaveText('留着');
});

test('the sticker shop subscribes to a pack, which then has its own tab', async () => {
  await lin.getByTestId('menu-setting').click();
  await lin.locator('.ovix-settings-layer #tab-stickers').click();
  const pack = lin.getByTestId('shop-pack').filter({ hasText: '圆圆脸' });
  await pack.hover();
  await expect(pack.getByTestId('shop-tag')).toHaveText('订阅');
  await pack.click();
  await expect(toast(lin, '订阅成功')).toBeVisible();
  await expect(pack.getByTestId('shop-tag')).toHaveText('已订阅');
  await lin.keyboard.press('Escape');

  await openChat(lin, server.apiBase, CHEN.id, '0');
  await lin.getByTestId('emoji-button').click();
  await expect(lin.getByTestId('pack-tab')).toHaveCount(2);
  await lin.getByTestId('pack-tab').nth(1).click();
  await expect(lin.getByTestId('sticker')).toHaveCount(4);
});

test('a voice clip from the microphone reaches the peer as WAV and plays', async () => {
  await openPeerChats();
  await lin.getByTestId('voice-button').click();
  await expect(lin.getByTestId('voice-bar')).toBeVisible();
  await lin.waitForTimeout(1600);
  await lin.getByTestId('voice-send').click();
  await expect(lin.getByTestId('voice-bar')).toHaveCount(0);

  const theirs = chen.getByTestId('voice-bubble').last();
  await expect(theirs).toContainText('″');
  const content = await lastContent<{ file: string; length: number; size: number }>(chen, CHEN.id, 2);
  expect(content.file).toMatch(/^u[0-9A-Za-z]{31}\.wav$/);
  // About 1.6 seconds were recorded; the length is whole seconds, at least 1.
  expect(content.length).toBeGreaterThanOrEqual(1);
  expect(content.length).toBeLessThanOrEqual(4);
  await expect(theirs).toContainText(`${content.length}″`);
  const stored = await chen.request.get(`${server.apiBase}/file/ovix-chat-space/${content.file}`);
  const body = await stored.body();
  expect(body.subarray(0, 4).toString('latin1')).toBe('RIFF');
  expect(body.readUInt32LE(24)).toBe(16000);
  expect(body.length).toBe(content.size);

  await theirs.click();
  await expect(theirs).toHaveAttribute('data-playing', '1');
});
