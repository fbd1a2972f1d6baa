// Updating inside the host: the silent start-up check finds a newer version on the devserver, the notice shows
// its notes, and "立即更新" downloads the installer into Downloads/ovix-updates, where it is checked against the
// manifest's SHA-256 and handed to the desktop's opener; an installer no manifest announced is refused.
import { test, expect } from '@playwright/test';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readdirSync } from 'node:fs';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { invoke, startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { LIN } from '../support/chat';
import { startXvfb } from '../support/xvfb';

test('the start-up check offers a new version and its installer is downloaded, checked and opened', async () => {
  test.setTimeout(180_000);
  const dir = mkdtempSync(join(tmpdir(), 'ovix-update-'));
  const downloads = join(dir, 'Downloads');
  const config = join(dir, 'config');
  const bin = join(dir, 'bin');
  const opened = join(dir, 'opened');
  mkdirSync(config);
  mkdirSync(bin);
  writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  // The desktop's opener stands in for the package installer: it records what it was given.
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$1" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);

  const server = await startDevserver({ demo: true });
  const installer = Buffer.alloc(200 * 1024, 7);
  const updateDir = join(server.dataDir, 'update');
  mkdirSync(updateDir, { recursive: true });
  writeFileSync(join(updateDir, 'ovix-im-3.3.0.deb'), installer);
  writeFileSync(
    join(updateDir, 'update.json'),
    JSON.stringify({
      version: 'v3.3.0',
      notes: '更快的消息同步\n<b>不是标签</b>',
      platforms: {
        'linux-x86_64': {
          url: `${server.apiBase}/app/download/ovix-im-3.3.0.deb`,
          sha256: createHash('sha256').update(installer).digest('hex'),
          size: installer.length,
        },
      },
    }),
  );

  const xvfb = await startXvfb();
  const host = await startHost({
    apiBase: server.apiBase,
    pushUrl: server.pushUrl,
    display: xvfb.display,
    env: { XDG_CONFIG_HOME: config, PATH: `${bin}:${process.env.PATH}` },
  });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    // The login window is the first main-family window shown, so it checks.
    await expect(login.getByTestId('update-notice')).toBeVisible({ timeout: 15_000 });
    await login.getByTestId('update-close').click();
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('conversation-list')).toBeVisible({ timeout: 20_000 });
    // The main window's own start-up check does not announce the version the login window has announced.
    await main.waitForTimeout(3500);
    await expect(main.getByTestId('update-notice')).toHaveCount(0);

    // The tray's "检查更新" asks again, loudly.
    await main.evaluate(() => (window as any).__OVIX_BRIDGE__.emit('tray-check-update'));
    const notice = main.getByTestId('update-notice');
    await expect(notice).toContainText('发现新版本 3.3.0');
    await expect(notice).toContainText('当前版本 3.2.0');
    await expect(main.getByTestId('update-notes')).toHaveText('更快的消息同步<b>不是标签</b>');

    await main.getByTestId('update-now').click();
    await expect(main.getByText('更新包已下载，安装程序已打开')).toBeVisible({ timeout: 20_000 });
    const target = join(downloads, 'ovix-updates', 'ovix-im-3.3.0.deb');
    expect(readFileSync(target).equals(installer)).toBe(true);
    expect(existsSync(join(downloads, 'ovix-updates', '.ovix-im-3.3.0.deb.part'))).toBe(false);
    await expect.poll(() => existsSync(opened) && readFileSync(opened, 'utf8').trim()).toMatch(/ovix-updates\/ovix-im-3\.3\.0\.deb$/);

    // An installer the manifest did not announce is not downloaded at all.
    const refused = await main.evaluate(
      (url) => (window as any).__OVIX_BRIDGE__.invoke('download_update', { url, fileName: 'x', onEvent: (window as any).__OVIX_BRIDGE__.channel(() => undefined) }).catch(String),
      `${server.apiBase}/app/download/other.deb`,
    );
    expect(refused).toContain('更新地址不在更新清单中');
    expect((await invoke(main, 'cancel_update_download')).ok).toBe(true);
  } finally {
    await host.stop();
    await server.stop();
    xvfb.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('quitting during a download cancels it: the host ends at once and leaves no part file', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'ovix-update-quit-'));
  mkdirSync(join(dir, 'config'));
  writeFileSync(join(dir, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${join(dir, 'Downloads')}"\n`);
  // A manifest and an installer that trickles in far slower than the test lasts.
  const server = createServer((req, res) => {
    if (req.url === '/update.json') {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ version: '9.0.0', url: `${base}/slow.bin`, sha256: 'a'.repeat(64) }));
      return;
    }
    res.writeHead(200, { 'content-length': String(100 * 1024 * 1024) });
    const timer = setInterval(() => res.write(Buffer.alloc(16 * 1024)), 100);
    res.on('close', () => clearInterval(timer));
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', () => r()));
  const address = server.address();
  const base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  const host = await startHost({ env: { XDG_CONFIG_HOME: join(dir, 'config') } });
  try {
    const page = await host.mainPage();
    expect((await invoke(page, 'check_for_update', { manifestUrl: `${base}/update.json` })).ok).toBe(true);
    await page.evaluate((url) => {
      const bridge = (window as any).__OVIX_BRIDGE__;
      (window as any).__progress = [];
      void bridge
        .invoke('download_update', { url, fileName: 'slow.bin', onEvent: bridge.channel((m: unknown) => (window as any).__progress.push(m)) })
        .catch(String);
    }, `${base}/slow.bin`);
    await expect.poll(() => page.evaluate(() => (window as any).__progress.length)).toBeGreaterThan(1);
    const folder = join(dir, 'Downloads', 'ovix-updates');
    expect(readdirSync(folder, { withFileTypes: false })).toEqual(['.slow.bin.part']);

    void invoke(page, 'shell:process_exit').catch(() => undefined);
    await expect.poll(() => host.exited(), { timeout: 5_000 }).toBe(true);
    expect(readdirSync(folder)).toEqual([]);
  } finally {
    await host.stop();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
