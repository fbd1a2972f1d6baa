// A group from creation to removal through the devserver: 林晓 creates a group with 陈默 and 王芳 from the
// contacts list; 陈默 sees it arrive live and they chat at once; the new name and the notice reach 陈默; the
// all-members mute covers his composer; removed, he loses the group.
import { test, expect, type Page } from '@playwright/test';
import { bubble, CHEN, LIN, openChat, typeAndSend, useChatPair } from '../support/chat';
import { entry } from '../support/conversations';

const pair = useChatPair();
let groupId = 0;

const candidate = (page: Page, name: string) => page.getByTestId('member-picker-candidate').filter({ hasText: name });
const messageBox = (page: Page) => page.locator('.el-message-box');

async function answerPrompt(page: Page, text: string) {
  await messageBox(page).locator('input').fill(text);
  await messageBox(page).getByRole('button', { name: '确定' }).click();
  await expect(messageBox(page)).toHaveCount(0);
}

test.describe.configure({ mode: 'serial' });

test('a group created with two friends reaches them live and they chat at once', async () => {
  test.setTimeout(120_000);
  const { lin, chen } = pair;
  await lin.getByTestId('menu-contact').click();
  await lin.getByTestId('contact-create-group').click();
  await expect(lin.getByTestId('member-picker')).toContainText('选择联系人');
  // Confirming with nobody chosen is refused.
  await lin.getByTestId('member-picker-confirm').click();
  await expect(lin.locator('.el-message--error')).toContainText('请现选择成员');
  await candidate(lin, '老陈').click();
  await candidate(lin, '王芳').click();
  await expect(lin.getByTestId('member-picker-chosen')).toHaveCount(2);
  await lin.getByTestId('member-picker-confirm').click();

  await expect(lin.getByTestId('chat-title')).toHaveText(`${CHEN.name}、王芳、${LIN.name}`);
  groupId = Number(new URL(lin.url()).searchParams.get('id'));
  expect(groupId).toBeGreaterThan(2);
  await expect(bubble(lin, '新群组已经创建，开始聊天吧！')).toBeVisible();

  // 陈默 has it in his list without reloading, with 林晓's invitation.
  await expect(entry(chen, 'group', groupId)).toBeVisible();
  await entry(chen, 'group', groupId).click();
  await expect(bubble(chen, `${LIN.name}邀请您加入群聊`)).toBeVisible();
  await typeAndSend(chen, '收到，大家好');
  await expect(bubble(lin, '收到，大家好')).toBeVisible();
});

test('the owner renames the group and sets its notice; the members see both', async () => {
  const { lin, chen } = pair;
  await lin.getByTestId('group-settings-button').click();
  const settings = lin.getByTestId('group-settings');
  await expect(settings.getByTestId('group-member')).toHaveCount(3);
  await expect(settings.getByTestId('group-dissolve')).toBeVisible();
  await expect(settings.getByTestId('group-leave')).toHaveCount(0);

  await settings.getByTestId('group-name-row').click();
  await answerPrompt(lin, '周末小组');
  await expect(settings.getByTestId('group-name')).toHaveText('周末小组');
  await expect(chen.getByTestId('chat-title')).toHaveText('周末小组');
  await expect(bubble(chen, '将群名称修改为')).toContainText('周末小组');
  await expect(bubble(lin, '将群名称修改为')).toContainText('周末小组');

  await settings.getByTestId('group-notice-row').click();
  await answerPrompt(lin, '周六上午九点集合');
  await expect(bubble(chen, '周六上午九点集合')).toBeVisible();
  await chen.getByTestId('group-notice').click();
  await expect(messageBox(chen)).toContainText('周六上午九点集合');
  await messageBox(chen).getByRole('button').last().click();

  // A member has no remove tile and leaves rather than dissolves.
  await chen.getByTestId('group-settings-button').click();
  await expect(chen.getByTestId('group-settings').getByTestId('group-leave')).toBeVisible();
  await expect(chen.getByTestId('group-settings').getByTestId('group-remove-member')).toHaveCount(0);
  await expect(chen.getByTestId('group-settings').getByTestId('group-mute-all')).toHaveCount(0);
  await chen.getByTestId('group-settings').getByRole('button', { name: '×' }).click();
});

test('muting all covers the members composer, lifting it frees it', async () => {
  const { lin, chen } = pair;
  const muteAll = lin.getByTestId('group-settings').getByTestId('group-mute-all');
  await muteAll.check();
  await expect(chen.getByTestId('muted-cover')).toBeVisible();
  // The owner still writes.
  await expect(lin.getByTestId('muted-cover')).toHaveCount(0);
  await muteAll.uncheck();
  await expect(chen.getByTestId('muted-cover')).toHaveCount(0);
});

test('a removed member loses the group', async () => {
  const { lin, chen } = pair;
  const settings = lin.getByTestId('group-settings');
  await settings.getByTestId('group-remove-member').click();
  await expect(lin.getByTestId('member-picker')).toContainText('选择群成员');
  await candidate(lin, '老陈').click();
  await lin.getByTestId('member-picker-confirm').click();
  await expect(messageBox(lin)).toContainText('确定将陈默等人移除群聊吗?');
  await messageBox(lin).getByRole('button', { name: '移除' }).click();
  await expect(settings.getByTestId('group-member')).toHaveCount(2);

  await expect(bubble(chen, `${LIN.name}将您移出群聊`)).toBeVisible();
  await chen.getByTestId('menu-contact').click();
  await expect(chen.getByTestId('contact-list')).toBeVisible();
  await expect(chen.locator(`[data-entry="group-${groupId}"]`)).toHaveCount(0);
  await expect(chen.locator('[data-entry="group-1"]')).toBeVisible();
});

test('a member invited back gets the group live and shows in the grid', async () => {
  const { lin, chen } = pair;
  const settings = lin.getByTestId('group-settings');
  await settings.getByTestId('group-add-member').click();
  await expect(lin.getByTestId('member-picker')).toContainText('选择联系人');
  await expect(candidate(lin, '王芳').locator('input')).toBeDisabled();
  await candidate(lin, '老陈').click();
  await lin.getByTestId('member-picker-confirm').click();
  await expect(lin.getByTestId('member-picker')).toHaveCount(0);
  await expect(settings.getByTestId('group-member')).toHaveCount(3);
  await chen.getByTestId('menu-chat').click();
  await expect(entry(chen, 'group', groupId)).toBeVisible();
});

test('from the group page a member writes to the group, and leaving takes it away', async () => {
  const { lin, chen, server } = pair;
  // 陈默 writes in his badminton group, so he has its conversation open.
  await openChat(chen, server.apiBase, 2, '3');
  await typeAndSend(chen, '周六见');
  await expect(bubble(chen, '周六见')).toBeVisible();

  await lin.getByTestId('menu-contact').click();
  await lin.locator('[data-entry="group-2"]').click();
  const page = lin.getByTestId('group-info');
  await expect(page.getByTestId('group-page-title')).toHaveText('详细信息');
  await expect(page.getByTestId('group-name')).toHaveText('周末羽毛球');
  await expect(page.getByTestId('group-leave')).toBeVisible();
  await expect(page.getByTestId('group-remove-member')).toHaveCount(0);
  await page.getByTestId('group-write').click();
  await expect(lin.getByTestId('chat-title')).toHaveText('周末羽毛球');

  await lin.getByTestId('menu-contact').click();
  await lin.locator('[data-entry="group-2"]').click();
  await lin.getByTestId('group-info').getByTestId('group-leave').click();
  await messageBox(lin).getByRole('button', { name: '退出' }).click();
  await expect(lin).toHaveURL(/\/contact$/);
  await expect(lin.locator('[data-entry="group-2"]')).toHaveCount(0);
  await expect(entry(lin, 'group', 2)).toHaveCount(0);

  await expect(bubble(chen, `${LIN.name}退出群聊`)).toBeVisible();
});

test('a group started from a one-to-one chat has the peer in it already', async () => {
  const { lin, chen, server } = pair;
  await openChat(chen, server.apiBase, LIN.id, '0');
  await chen.getByTestId('invite-to-group').click();
  await expect(candidate(chen, LIN.name).locator('input')).toBeDisabled();
  await candidate(chen, '王芳').click();
  await chen.getByTestId('member-picker-confirm').click();
  await expect(chen.getByTestId('chat-title')).toHaveText(`${LIN.name}、王芳、${CHEN.name}`);
  const id = Number(new URL(chen.url()).searchParams.get('id'));
  await lin.getByTestId('menu-chat').click();
  await expect(entry(lin, 'group', id)).toBeVisible();
});

test('the owner hands the group over from a member card; both see who owns it now', async () => {
  const { lin, chen } = pair;
  await chen.getByTestId('group-settings-button').click();
  const settings = chen.getByTestId('group-settings');
  await settings.getByTestId('group-member').filter({ hasText: LIN.name }).click();
  await chen.getByTestId('user-card-transfer').click();
  await expect(messageBox(chen)).toContainText(`确定将群组转让给${LIN.name}?`);
  await messageBox(chen).getByRole('button', { name: '转让' }).click();
  await expect(chen.locator('.el-loading-mask')).toContainText('正在处理中，请稍候...');
  await expect(settings.getByTestId('group-leave')).toBeVisible();
  await expect(bubble(chen, `群主身份已经转让给${LIN.name}`)).toBeVisible();
  const id = Number(new URL(chen.url()).searchParams.get('id'));
  await expect(entry(lin, 'group', id)).toContainText(`群主身份已经转让给${LIN.name}`);
});
