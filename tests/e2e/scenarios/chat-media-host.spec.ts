// A file message inside the desktop host: the card's download is saved into the Downloads folder under the
// file's name, with the bytes that were sent, and never over a file already there.
import { test, expect } from '@playwright/test';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver } from '../support/devserver';
import { startHost } from '../support/host';
import { DEMO_PASSWORD, submitLogin } from '../support/session';
import { CHEN, LIN } from '../support/chat';
import { apiLogin } from '../support/peer';

/** 陈默 uploads a file through the object store and sends it to 林晓, as his own client would. */
async function sendFile(apiBase: string, token: string, name: string, bytes: Buffer): Promise<void> {
  const key = 'uhostdownload0000000000000000000.txt';
  const sign = await (await fetch(`${apiBase}/file/upload/sign?bucket=ovix-chat-space&name=${key}`, { headers: { 'access-token': token } })).json();
  expect(sign.code).toBe(200);
  const form = new FormData();
  for (const [k, v] of Object.entries(sign.data.parameters as Record<string, string>)) form.append(k, v);
  form.append('file', new Blob([bytes]), 'file.txt');
  expect((await (await fetch(sign.data.host, { method: 'POST', body: form })).json()).code).toBe(200);
  const content = JSON.stringify({ bucket: 'ovix-chat-space', file: key, name, size: bytes.length });
  const sent = await fetch(`${apiBase}/message`, {
    method: 'POST',
    headers: { 'access-token': token, 'content-type': 'application/json' },
    body: JSON.stringify({ uid: LIN.id, content, format: 4, title: '{}' }),
  });
  expect((await sent.json()).code).toBe(200);
}

test('a file card saves the file into the Downloads folder under its name', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'ovix-downloads-'));
  const downloads = join(dir, 'Downloads');
  mkdirSync(downloads);
  // Where the Downloads folder is, the freedesktop way, for the host alone.
  writeFileSync(join(dir, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const server = await startDevserver({ demo: true });
  const host = await startHost({ apiBase: server.apiBase, pushUrl: server.pushUrl, env: { XDG_CONFIG_HOME: dir } });
  try {
    const login = await host.waitForPage('main_login', 20_000);
    await submitLogin(login, LIN.phone, DEMO_PASSWORD);
    const main = await host.waitForPage('main', 20_000);
    await expect(main.getByTestId('main-layout')).toBeVisible({ timeout: 20_000 });

    const bytes = Buffer.from('会议纪要\n' + 'y'.repeat(2048), 'utf8');
    await sendFile(server.apiBase, await apiLogin(server.apiBase, CHEN.phone), '会议纪要.txt', bytes);
    await main.locator(`[data-reply="chat:${CHEN.id}"]`).click();
    const card = main.getByTestId('file-card').filter({ hasText: '会议纪要.txt' });
    await card.click();

    const saved = join(downloads, '会议纪要.txt');
    await expect.poll(() => existsSync(saved) && readFileSync(saved).equals(bytes), { timeout: 15_000 }).toBe(true);

    // A second download keeps the first file.
    writeFileSync(saved, 'edited');
    await card.click();
    await expect.poll(() => readdirSync(downloads).sort(), { timeout: 15_000 }).toEqual(['会议纪要 (1).txt', '会议纪要.txt']);
    expect(readFileSync(saved, 'utf8')).toBe('edited');
  } finally {
    await host.stop();
    await server.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
