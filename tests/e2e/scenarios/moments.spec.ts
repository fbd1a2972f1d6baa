// Moments between two friends through the devserver: 林晓 posts a picture; 陈默 sees the dot, opens the
// timeline, likes and comments; 林晓's menu badge counts both, the comment shows live on her timeline and the
// "消息" list shows them. 赵磊, only a colleague, sees nothing of it.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, toast } from '../support/session';
import { CHEN, LIN, loggedIn } from '../support/chat';

const ZHAO_PHONE = '13800000004';
// A 1 × 1 PNG.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');
const POST = '山顶的日出';

let server: Devserver;
let browser: Browser;
let lin: Page;
let chen: Page;
let zhao: Page;

test.beforeAll(async () => {
  test.setTimeout(240_000);
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
  lin = await loggedIn(browser, server.apiBase, LIN.phone);
  chen = await loggedIn(browser, server.apiBase, CHEN.phone);
  zhao = await loggedIn(browser, server.apiBase, ZHAO_PHONE);
});
test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const post = (page: Page) => page.getByTestId('moment').filter({ hasText: POST });
const menuBadge = (page: Page) => page.locator('[data-test="menu-fzone"] .el-badge__content');

test('a friend sees a picture post, likes and comments; the author is told; a colleague sees nothing', async () => {
  test.setTimeout(180_000);
  await lin.getByTestId('menu-fzone').click();
  await lin.getByTestId('moments-publish').click();
  await lin.getByTestId('publish-text').fill(POST);
  await lin.getByTestId('publish-files').setInputFiles({ name: 'sun.png', mimeType: 'image/png', buffer: PIXEL });
  await lin.getByTestId('publish-send').click();
  await expect(toast(lin, '发布成功!')).toBeVisible();
  await expect(post(lin).locator('[data-test="moment-pictures"] img')).toHaveAttribute(
    'src',
    new RegExp(`^${server.apiBase}/file/ovix-moment-space/u[0-9A-Za-z]{31}\\.png$`),
  );

  // 陈默 is told by the dot, and finds the post with its picture on the timeline.
  await expect(chen.getByTestId('menu-fzone-dot')).toBeVisible();
  await chen.getByTestId('menu-fzone').click();
  await expect(chen.getByTestId('menu-fzone-dot')).toHaveCount(0);
  await expect(post(chen).getByTestId('moment-author')).toHaveText(LIN.name);
  await expect(post(chen).locator('[data-test="moment-pictures"] img')).toBeVisible();

  await post(chen).getByTestId('moment-like').click();
  await expect(post(chen).getByTestId('moment-likes')).toContainText(CHEN.name);
  await expect(post(chen).getByTestId('moment-like')).toHaveText('取消');
  await post(chen).getByTestId('moment-comment').click();
  await post(chen).getByTestId('moment-comment-input').fill('真美');
  await post(chen).getByTestId('moment-comment-send').click();
  await expect(post(chen).getByTestId('moment-comment-item')).toHaveText(`${CHEN.name}: 真美`);

  // 林晓: the badge counts the like and the comment; the comment joins her timeline live.
  await expect(menuBadge(lin)).toHaveText('2');
  // She sees 陈默 under her remark name for him.
  await expect(post(lin).getByTestId('moment-comment-item')).toHaveText('老陈: 真美');
  await expect(lin.getByTestId('moments-bell-count')).toHaveText('2');
  await lin.getByTestId('moments-bell').click();
  const notices = lin.getByTestId('moment-notice');
  await expect(notices).toHaveCount(2);
  await expect(notices.getByTestId('moment-notice-text')).toHaveText(['真美', '♡']);
  await expect(notices.first()).toContainText('老陈');
  await expect(menuBadge(lin)).toBeHidden();
  // A comment arriving while the list is open joins it.
  await post(chen).getByTestId('moment-comment').click();
  await post(chen).getByTestId('moment-comment-input').fill('再来一张');
  await post(chen).getByTestId('moment-comment-send').click();
  await expect(notices.getByTestId('moment-notice-text')).toHaveText(['再来一张', '真美', '♡']);

  // 赵磊 is no friend of 林晓: neither the timeline nor her album shows the post.
  await zhao.getByTestId('menu-fzone').click();
  await expect(zhao.getByTestId('moments-empty')).toHaveText('空空如也');
  await zhao.goto(`${server.apiBase}/fzone?id=${LIN.id}`);
  await expect(zhao.getByTestId('moments-empty')).toHaveText('空空如也');
  await expect(post(zhao)).toHaveCount(0);

  // Back on the timeline after another page, 陈默 finds the post that lit the dot meanwhile.
  await chen.getByTestId('menu-favorite').click();
  await lin.locator('.head .close').click();
  await lin.getByTestId('moments-publish').click();
  await lin.getByTestId('publish-text').fill('傍晚的湖');
  await lin.getByTestId('publish-send').click();
  await expect(toast(lin, '发布成功!').last()).toBeVisible();
  await expect(chen.getByTestId('menu-fzone-dot')).toBeVisible();
  await chen.getByTestId('menu-fzone').click();
  await expect(chen.getByTestId('moment').filter({ hasText: '傍晚的湖' })).toBeVisible();
});
