// Two colleagues become friends through the devserver: 林晓 finds 赵磊 by phone and asks; 赵磊 sees the request
// arrive live, accepts it with a remark name; both then have each other as friends, a remark shows in the
// list and on the profile, and a chat opens from the profile.
import { test, expect, type Browser, type Page } from '@playwright/test';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, toast } from '../support/session';
import { bubble, CHEN, LIN, loggedIn, typeAndSend } from '../support/chat';
import { apiLogin } from '../support/peer';
import { entry } from '../support/conversations';

const ZHAO = { phone: '13800000004', id: 10004, name: '赵磊' };

let server: Devserver;
let browser: Browser;
let lin: Page;
let zhao: Page;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  server = await startDevserver({ demo: true });
  browser = await launchChromium();
  lin = await loggedIn(browser, server.apiBase, LIN.phone);
  zhao = await loggedIn(browser, server.apiBase, ZHAO.phone);
});
test.afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const person = (page: Page, name: string) => page.getByTestId('contact-person').filter({ hasText: name });

async function searchPhone(page: Page, digits: string) {
  const input = page.locator('input[data-test="find-person-input"], [data-test="find-person-input"] input').first();
  await input.fill(digits);
  await input.press('Enter');
}

test('a request found by phone is accepted live; both are friends, remarks show and a chat opens', async () => {
  test.setTimeout(120_000);
  await zhao.getByTestId('menu-contact').click();
  await expect(zhao.getByTestId('contact-list')).toBeVisible();

  // Searching one's own number is refused without asking the server.
  await lin.getByTestId('menu-contact').click();
  await searchPhone(lin, LIN.phone);
  await expect(toast(lin, '不能添加自己哟~!')).toBeVisible();

  await searchPhone(lin, ZHAO.phone);
  await expect(lin.getByTestId('person-dialog-name')).toHaveText(ZHAO.name);
  await lin.getByTestId('person-dialog-add').click();
  const layer = lin.locator('.ovix-request-layer');
  await expect(layer.locator('textarea')).toHaveValue(`我是${LIN.name}`);
  await layer.locator('textarea').fill('我是林晓，一起做产品吧');
  await layer.getByRole('button', { name: '确定' }).click();
  await expect(toast(lin, '已经发送好友请求')).toBeVisible();
  await expect(lin.getByTestId('person-dialog')).toHaveCount(0);

  // 赵磊 sees it without reloading: the badge of the inbox entry, then the request itself.
  await expect(zhao.getByTestId('contact-book-number')).toHaveText('1');
  await zhao.getByTestId('contact-new-friends').click();
  const request = zhao.getByTestId('apply-item').filter({ hasText: LIN.name });
  await expect(request.getByTestId('apply-content')).toHaveText('我是林晓，一起做产品吧');
  await expect(zhao.getByTestId('contact-book-number')).toHaveCount(0);
  await request.getByTestId('apply-agree').click();
  const remark = zhao.locator('.ovix-remark-layer');
  await expect(remark.locator('input')).toHaveValue(LIN.name);
  await remark.locator('input').fill('小林');
  await remark.getByRole('button', { name: '确定' }).click();
  await expect(request.getByTestId('apply-added')).toBeVisible();
  await expect(person(zhao, '小林')).toBeVisible();
  await zhao.getByTestId('menu-chat').click();
  await expect(entry(zhao, 'chat', LIN.id)).toContainText('你已添加了林晓，现在可以开始聊天了。');

  // 林晓 hears of the acceptance: a conversation with the greeting, and 赵磊 is now a friend to remove.
  await lin.getByTestId('menu-chat').click();
  await expect(entry(lin, 'chat', ZHAO.id)).toContainText('我通过了你的朋友验证请求');
  await lin.getByTestId('menu-contact').click();
  await person(lin, ZHAO.name).click();
  await expect(lin.getByTestId('profile-name')).toHaveText(ZHAO.name);
  await expect(lin.getByTestId('profile-delete')).toBeVisible();
  await expect(lin.getByTestId('profile-add')).toHaveCount(0);

  await lin.getByTestId('profile-remark').click();
  const linRemark = lin.locator('.ovix-remark-layer');
  await linRemark.locator('input').fill('磊哥');
  await linRemark.getByRole('button', { name: '确定' }).click();
  await expect(lin.getByTestId('profile-name')).toHaveText('磊哥');
  await expect(lin.getByTestId('profile-alias')).toHaveText('磊哥');
  await expect(person(lin, '磊哥')).toBeVisible();

  await lin.getByTestId('profile-write').click();
  await expect(lin.getByTestId('chat-view')).toBeVisible();
  await expect(bubble(lin, '我通过了你的朋友验证请求')).toBeVisible();
  await typeAndSend(lin, '你好磊哥');
  await entry(zhao, 'chat', LIN.id).click();
  await expect(bubble(zhao, '你好磊哥')).toBeVisible();
});

test('the organization directory lists departments, the leader first, and a colleague\'s organization rows', async () => {
  await zhao.getByTestId('menu-organization').click();
  const departments = zhao.getByTestId('org-department-name');
  await expect(departments).toHaveText(['研发中心', '产品部', '市场部']);
  await departments.filter({ hasText: '研发中心' }).click();
  await expect(departments).toHaveText(['前端组']);
  const members = zhao.getByTestId('org-member');
  await expect(members.first()).toContainText('陈默主管');
  await members.first().click();
  await expect(zhao.getByTestId('profile-name')).toHaveText('陈默');
  await expect(zhao.getByTestId('profile')).toContainText('澜歌科技');
  await expect(zhao.getByTestId('profile')).toContainText('技术总监');
  await zhao.getByTestId('org-back').click();
  await expect(departments).toHaveCount(3);
});

test('a request arriving after the inbox was left raises the badge again', async () => {
  await zhao.getByTestId('menu-chat').click();
  const token = await apiLogin(server.apiBase, CHEN.phone);
  const answer = await fetch(`${server.apiBase}/friend/apply/${ZHAO.id}?message=${encodeURIComponent('我是陈默')}`, {
    method: 'POST',
    headers: { 'access-token': token },
  });
  expect(((await answer.json()) as { code: number }).code).toBe(200);
  await expect(zhao.getByTestId('menu-contact').locator('.el-badge__content')).toHaveText('1');
  await zhao.getByTestId('menu-contact').click();
  await expect(zhao.getByTestId('contact-book-number')).toHaveText('1');
});

test('the settings of a one-to-one chat mute and pin the friend, and unmute again', async () => {
  await zhao.getByTestId('menu-chat').click();
  await entry(zhao, 'chat', LIN.id).click();
  await zhao.getByTestId('person-settings-button').click();
  const drawer = zhao.getByTestId('person-settings');
  await expect(drawer).toContainText('群设置');
  await expect(drawer.getByTestId('person-delete')).toHaveText('删除好友');
  await drawer.getByTestId('person-disturb').check();
  await expect(entry(zhao, 'chat', LIN.id).getByTestId('reply-muted')).toBeVisible();
  await drawer.getByTestId('person-pin').check();
  await expect(entry(zhao, 'chat', LIN.id).getByTestId('reply-pinned')).toBeVisible();
  await drawer.getByTestId('person-disturb').uncheck();
  await expect(entry(zhao, 'chat', LIN.id).getByTestId('reply-muted')).toHaveCount(0);
});
