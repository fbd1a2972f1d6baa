// Favorites and service accounts through the devserver in Chromium: 林晓 keeps a text and a picture from a chat,
// finds them on the favorites page by kind and removes one; then finds 澜歌资讯, follows it, gets its greeting and
// article list, opens its profile from the side list and talks to it through its menu and its web hook.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { png } from '../support/png';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, toast } from '../support/session';
import { bubble, CHEN, LIN, loggedIn, openChat, typeAndSend } from '../support/chat';

let server: Devserver;
let browser: Browser;
let lin: Page;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
  lin = await loggedIn(browser, server.apiBase, LIN.phone);
});
test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

async function keep(message: ReturnType<Page['locator']>) {
  await message.getByTestId('bubble').click({ button: 'right' });
  await lin.getByTestId('menu-collect').click();
  await expect(toast(lin, '收藏成功').last()).toBeVisible();
}

test('a text and a picture kept from a chat show on the favorites page by kind, and one is removed', async () => {
  test.setTimeout(120_000);
  await openChat(lin, server.apiBase, CHEN.id, '0');
  await typeAndSend(lin, '周五下午三点评审');
  await keep(bubble(lin, '周五下午三点评审'));
  await lin.getByTestId('picture-input').setInputFiles({ name: 'plan.png', mimeType: 'image/png', buffer: png(320, 160, [220, 90, 40]) });
  const picture = lin.getByTestId('message-item').filter({ has: lin.getByTestId('picture') }).last();
  await expect(picture.getByTestId('uploading')).toHaveCount(0, { timeout: 30_000 });
  await keep(picture);

  await lin.getByTestId('menu-favorite').click();
  const items = lin.getByTestId('favorite-item');
  await expect(items).toHaveCount(2);
  await expect(items.first().locator('img')).toHaveAttribute('src', new RegExp(`^${server.apiBase}/file/`));
  await expect(items.last()).toContainText('周五下午三点评审');
  await expect(items.last()).toContainText(`来自 ${LIN.name}`);

  const kinds = lin.getByTestId('favorite-kind');
  await kinds.filter({ hasText: '图片' }).click();
  await expect(items).toHaveCount(1);
  await kinds.filter({ hasText: '文档' }).click();
  await expect(items).toHaveCount(0);
  await kinds.filter({ hasText: '文字' }).click();
  await expect(items).toHaveCount(1);

  await items.first().click({ button: 'right' });
  await lin.getByTestId('favorite-remove').click();
  await expect(toast(lin, '已取消收藏')).toBeVisible();
  await expect(items).toHaveCount(0);
  await kinds.filter({ hasText: '全部收藏' }).click();
  await expect(items).toHaveCount(1);
  // The server forgot it too: the page loaded anew shows only the picture.
  await lin.reload();
  await expect(lin.getByTestId('favorite-item')).toHaveCount(1);
  await expect(lin.getByTestId('favorite-item').first()).toHaveAttribute('data-format', '1');
});

test('a service account found by name is followed, greets, sends its articles, shows its profile and answers', async () => {
  test.setTimeout(120_000);
  await lin.getByTestId('menu-micro').click();
  await expect(lin.getByTestId('micro-entry')).toHaveCount(1); // 澜歌服务号, followed from the start
  await lin.getByTestId('micro-search-input').fill('资讯');
  await lin.getByTestId('micro-search').click();
  const result = lin.getByTestId('micro-result').filter({ hasText: '澜歌资讯' });
  await expect(result).toHaveCount(1);
  await result.getByTestId('micro-follow').click();
  await expect(result.getByTestId('micro-enter')).toBeVisible();

  await result.getByTestId('micro-enter').click();
  await expect(lin.getByTestId('micro-chat')).toBeVisible();
  await expect(lin.getByTestId('chat-title')).toHaveText('澜歌资讯');
  await expect(bubble(lin, '欢迎关注澜歌资讯')).toHaveCount(1);
  // The article list the server pushed on following.
  const articles = lin.getByTestId('article-list');
  await expect(articles).toHaveCount(1);
  await expect(articles).toContainText('澜歌 IM+ 3.2.0 更新说明');
  await expect(articles).toContainText('远程协作的五个习惯');

  // The side list has it once the list loads again; its profile opens from there.
  await lin.getByTestId('menu-micro').click();
  const entry = lin.getByTestId('micro-entry').filter({ hasText: '澜歌资讯' });
  await expect(entry).toHaveCount(1);
  await entry.click();
  await expect(lin.getByTestId('micro-info-name')).toHaveText('澜歌资讯');
  await lin.getByTestId('micro-info-enter').click();

  // The menu shows first; a canned text answers at once, then the text bar talks to the web hook.
  await expect(lin.getByTestId('micro-menus')).toBeVisible();
  await lin.getByTestId('micro-menu-item').filter({ hasText: '更多' }).click();
  await lin.getByTestId('micro-menu-sub').filter({ hasText: '关于我们' }).click();
  await expect(bubble(lin, '每周一更新')).toHaveCount(1);
  // A command code goes to the web hook; its answer is an article card.
  await lin.getByTestId('micro-menu-item').filter({ hasText: '本周精选' }).click();
  await expect(lin.getByTestId('article-card').filter({ hasText: '澜歌资讯 · weekly' })).toContainText('查看全文');
  await lin.getByTestId('micro-switch').click();
  await lin.getByTestId('composer-input').fill('请问怎么订阅周报');
  await lin.getByTestId('composer-send').click();
  await expect(bubble(lin, '请问怎么订阅周报')).toHaveCount(2); // the user's text and the account's answer quoting it
  await expect(bubble(lin, '您好，这里是澜歌资讯')).toHaveCount(1);
});
