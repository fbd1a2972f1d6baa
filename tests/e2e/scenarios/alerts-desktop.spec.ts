// The desktop side of alerts, seen on a private session bus: the launcher badge (Unity LauncherEntry) follows
// the unread count, and a message for a hidden window becomes one freedesktop notification whose text is shown
// as typed, never read as markup; the conversation open in front gets none. Without a notification service
// the messages still arrive.
import { test, expect, type Page } from '@playwright/test';
import { startSessionBus, type DesktopOptions, type SessionBus } from '../support/dbus';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { bubble, CHEN, LIN } from '../support/chat';
import { entry } from '../support/conversations';
import { apiLogin, sendText } from '../support/peer';
import { whenPushBound } from '../support/push-bound';
import { startXvfb } from '../support/xvfb';

// What the peer types, and what the composer stores for it: the editor's HTML, brackets as entities.
const TYPED = '<b>x</b><img src=x onerror=alert(1)>';
const escapeHtml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const TYPED_CONTENT = escapeHtml(TYPED);

const desktops: Array<{ name: string; bus: DesktopOptions; body: string | null }> = [
  // GNOME, KDE and most daemons read the body as markup: the text must come escaped to be shown as typed.
  { name: 'a notification service that reads markup', bus: { notifications: true, capabilities: ['body', 'body-markup'] }, body: escapeHtml(TYPED) },
  { name: 'a plain-text notification service', bus: { notifications: true, capabilities: ['body'] }, body: TYPED },
  { name: 'no notification service', bus: {}, body: null },
];

const lastLauncherUpdate = (bus: SessionBus) => bus.launcherUpdates().at(-1) ?? null;

async function showInFront(page: Page): Promise<void> {
  expect((await invoke(page, 'shell:window_show')).ok).toBe(true);
  expect((await invoke(page, 'shell:window_focus')).ok).toBe(true);
  await expect.poll(async () => (await invoke(page, 'shell:window_current'))).toMatchObject({ value: { visible: true, focused: true } });
}

// Processes to end after each scenario, also when it timed out (a timed-out test never reaches its finally).
const running: Array<() => unknown> = [];
test.afterEach(async () => {
  for (const stop of running.splice(0).reverse()) await stop();
});

for (const desktop of desktops) {
  test(`launcher badge and desktop notifications with ${desktop.name}`, async () => {
    test.setTimeout(120_000);
    const bus = await startSessionBus(desktop.bus);
    running.push(() => bus.stop());
    const xvfb = await startXvfb();
    running.push(() => xvfb.stop());
    const server = await startDevserver({ demo: true });
    running.push(() => server.stop());
    // The bus goes to the host only; the peer is a plain REST client.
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
    const dialogs: string[] = [];
    main.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    await expect(main.getByTestId('conversation-list')).toBeVisible({ timeout: 20_000 });
    const badge = entry(main, 'chat', CHEN.id).locator('[data-test="reply-badge"]');
    await expect(badge).toHaveCount(0);

    // A message while the window is hidden: the launcher count and, where a service is, one notification.
    await bound; // the message below must come live, not in the offline list
    expect((await invoke(main, 'shell:window_hide')).ok).toBe(true);
    const peer = await apiLogin(server.apiBase, CHEN.phone);
    await sendText(server.apiBase, peer, LIN.id, TYPED_CONTENT);
    await expect(badge).toHaveText('1', { timeout: 15_000 });
    await expect
      .poll(() => lastLauncherUpdate(bus))
      .toEqual({ kind: 'launcher', uri: 'application://ovix-im.desktop', count: 1, 'count-visible': true });
    if (desktop.body === null) {
      expect(bus.notifications()).toEqual([]);
    } else {
      await expect.poll(() => bus.notifications().length).toBe(1);
      // 老陈 is the name 林晓 gave him.
      expect(bus.notifications()[0]).toMatchObject({ app: '澜歌 IM+', summary: '老陈', body: desktop.body });
    }

    // Reading the conversation clears the launcher count.
    await showInFront(main);
    await entry(main, 'chat', CHEN.id).click();
    await expect(main.getByTestId('chat-view')).toBeVisible();
    await expect(bubble(main, TYPED)).toHaveCount(1);
    await expect
      .poll(() => lastLauncherUpdate(bus))
      .toEqual({ kind: 'launcher', uri: 'application://ovix-im.desktop', count: 0, 'count-visible': false });

    // The open conversation in front: no notification, even for raw markup, and nothing of it runs.
    const shown = bus.notifications().length;
    const launcherUpdates = bus.launcherUpdates().length;
    await sendText(server.apiBase, peer, LIN.id, TYPED);
    const raw = main.getByTestId('message-item').last();
    await expect(raw.getByTestId('bubble')).toHaveText(/^\s*x\s*$/);
    await expect(raw.locator('.message-text img')).toHaveCount(0);
    await expect(raw.locator('.message-text')).toHaveCount(1);
    // A notification would be under way by now; give it the time of a bus round trip before saying there is none.
    await main.waitForTimeout(1500);
    expect(bus.notifications()).toHaveLength(shown);
    expect(bus.launcherUpdates().slice(launcherUpdates).filter((u) => u.count > 0)).toEqual([]);
    expect(dialogs).toEqual([]);
    expect(host.exited()).toBe(false);
  });
}
