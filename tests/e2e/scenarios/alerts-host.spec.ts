// Alerts inside the desktop host: a message arriving while the main window is hidden starts the tray flashing
// and, the page's own audio being refused, sounds through the host's player; focusing
// the window stops the flashing.
import { test, expect } from '@playwright/test';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { CHEN, LIN } from '../support/chat';
import { apiLogin, sendText } from '../support/peer';
import { whenPushBound } from '../support/push-bound';
import { startXvfb } from '../support/xvfb';

test('the tray flashes for a message while the window is hidden, the host plays the chime, focus stops it', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'ovix-alerts-'));
  const marker = join(dir, 'played');
  const player = join(dir, 'player.sh');
  writeFileSync(player, `#!/bin/sh\necho "$1" >> '${marker}'\n`);
  chmodSync(player, 0o755);
  const server = await startDevserver({ demo: true });
  const previousPlayer = process.env.OVIX_SOUND_PLAYER;
  process.env.OVIX_SOUND_PLAYER = player;
  const xvfb = await startXvfb();
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, display: xvfb.display });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    const bound = whenPushBound(main);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });
    await expect(main.getByTestId('conversation-list')).toBeVisible();

    // Stand in for a web view that refuses to play audio (no user gesture yet, audio blocked).
    await main.evaluate(() => {
      HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('blocked', 'NotAllowedError'));
    });
    await bound; // the message below must come live, not in the offline list
    expect((await invoke(main, 'shell:window_hide')).ok).toBe(true);
    const flashing = async () => {
      const answer = await invoke(main, 'get_tray_flash');
      return answer.ok ? answer.value : answer.error;
    };
    expect(await flashing()).toBe(false);

    const token = await apiLogin(server.apiBase, CHEN.phone);
    await sendText(server.apiBase, token, LIN.id, '托盘应该闪烁');

    await expect.poll(flashing, { timeout: 15_000 }).toBe(true);
    await expect(main.locator(`[data-reply="chat:${CHEN.id}"] [data-test="reply-badge"]`)).toHaveText('1');
    await expect(main.getByTestId('popup-card')).toHaveCount(0); // hidden in the tray: no card
    await expect(main.getByTestId('menu-chat').locator('.el-badge__content')).toHaveText('1');
    await expect.poll(() => existsSync(marker) && readFileSync(marker, 'utf8').includes('ovix-im-message.mp3')).toBe(true);

    await invoke(main, 'shell:window_show');
    await invoke(main, 'shell:window_focus');
    await expect.poll(flashing, { timeout: 10_000 }).toBe(false);
  } finally {
    if (previousPlayer === undefined) delete process.env.OVIX_SOUND_PLAYER;
    else process.env.OVIX_SOUND_PLAYER = previousPlayer;
    await host.stop();
    await server.stop();
    xvfb.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
