// A desktop notification that leads somewhere, inside the host on a private session bus: 陈默 writes to 林晓 and
// to a new group while 林晓's main window is minimised or hidden; clicking a notification (the stand-in daemon
// signals ActionInvoked) brings the main window forward on that conversation, each notification once.
import { test, expect, type Page } from '@playwright/test';
import { startSessionBus } from '../support/dbus';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { bubble, CHEN, LIN } from '../support/chat';
import { entry } from '../support/conversations';
import { apiLogin, sendText } from '../support/peer';
import { whenPushBound } from '../support/push-bound';
import { startXvfb } from '../support/xvfb';

const GROUP_NAME = '周五 🍜 聚餐 A&B';

async function post(apiBase: string, token: string, path: string, body: unknown): Promise<unknown> {
  const answer = await fetch(apiBase + path, {
    method: 'POST',
    headers: { 'access-token': token, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  const envelope = (await answer.json()) as { code: number; data?: unknown };
  expect(envelope.code).toBe(200);
  return envelope.data;
}

const windowState = async (page: Page) => (await invoke(page, 'shell:window_current')) as { ok: boolean; value: Record<string, unknown> };

const running: Array<() => unknown> = [];
test.afterEach(async () => {
  for (const stop of running.splice(0).reverse()) await stop();
});

test('clicking a desktop notification brings the minimised or hidden main window forward on its conversation', async () => {
  test.setTimeout(120_000);
  const bus = await startSessionBus({ notifications: true });
  running.push(() => bus.stop());
  const xvfb = await startXvfb();
  running.push(() => xvfb.stop());
  const server = await startDevserver({ demo: true });
  running.push(() => server.stop());
  const host = await startHost({
    apiBase: server.apiBase,
    pushUrl: server.pushUrl,
    display: xvfb.display,
    env: { DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
  running.push(() => host.stop());

  const login = await host.waitForPage('main_login', 20_000);
  await submitLogin(login, LIN.phone, DEMO_PASSWORD);
  const main = await host.waitForPage('main', 20_000);
  const bound = whenPushBound(main);
  await expect(main.getByTestId('conversation-list')).toBeVisible({ timeout: 20_000 });

  // 陈默 starts a group with 林晓; it is in 林晓's list before anyone writes in it.
  const peer = await apiLogin(server.apiBase, CHEN.phone);
  const groupId = Number(await post(server.apiBase, peer, '/group', { name: GROUP_NAME, idList: [String(LIN.id)] }));
  await expect(entry(main, 'group', groupId)).toBeVisible({ timeout: 15_000 });

  // Hidden in the tray: the chat from 陈默 (老陈 to 林晓) and then the group's message become two notifications
  // that lead to their conversations.
  await bound; // the message below must come live, not in the offline list
  expect((await invoke(main, 'shell:window_hide')).ok).toBe(true);
  await expect.poll(async () => (await windowState(main)).value).toMatchObject({ visible: false });
  await sendText(server.apiBase, peer, LIN.id, '在吗 🙂 A&B');
  await expect.poll(() => bus.notifications().length, { timeout: 15_000 }).toBe(1);
  await post(server.apiBase, peer, '/message/group', {
    groupId,
    content: '周五见',
    format: 0,
    title: JSON.stringify({ name: CHEN.name }),
  });
  await expect.poll(() => bus.notifications().length, { timeout: 15_000 }).toBe(2);
  const [chat, group] = bus.notifications();
  expect(chat).toMatchObject({ summary: '老陈', body: '在吗 🙂 A&B', actions: ['default', '打开'] });
  expect(group).toMatchObject({ summary: GROUP_NAME, body: '老陈：周五见', actions: ['default', '打开'] });

  // The newer one is clicked while the window is hidden: forward, on the group.
  await bus.click(group.id);
  await expect.poll(async () => (await windowState(main)).value, { timeout: 10_000 }).toMatchObject({ visible: true, focused: true });
  // (The host keeps the routes in memory: the page's address does not show them.)
  await expect(main.getByTestId('chat-title')).toHaveText(GROUP_NAME);
  await expect(bubble(main, '周五见')).toBeVisible();

  // Minimised, the older one: forward, on the chat with 陈默.
  expect((await invoke(main, 'shell:window_minimize')).ok).toBe(true);
  await expect.poll(async () => (await windowState(main)).value).toMatchObject({ minimized: true });
  await bus.click(chat.id);
  await expect.poll(async () => (await windowState(main)).value, { timeout: 10_000 }).toMatchObject({ visible: true, minimized: false, focused: true });
  await expect(main.getByTestId('chat-title')).toHaveText('老陈');
  await expect(bubble(main, '在吗 🙂 A&B')).toBeVisible();

  // A notification is acted on once, and a click on one this host never showed does nothing: the group's
  // click again and an id of nobody's leave the window on the chat.
  await bus.click(group.id);
  await bus.click(999);
  await main.getByTestId('chat-editor').click();
  await main.keyboard.insertText('到了');
  await main.keyboard.press('Enter');
  await expect(bubble(main, '到了').getByTestId('read-state')).toBeVisible();
  await expect(main.getByTestId('chat-title')).toHaveText('老陈');
  expect(host.exited()).toBe(false);
});
