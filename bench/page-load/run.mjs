// Page-load benchmark: what JavaScript the login page and the main chat page fetch, read from the browser's own
// network log (DevTools protocol events), with the built client served by the reference server.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium, selectors } from 'playwright-core';
import { pad } from '../lib/browser-bench.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const binary = process.env.DEVSERVER ?? join(root, 'build/devserver/devserver');
const clientDir = process.env.CLIENT_DIR ?? join(root, 'client/dist');
const rounds = Number(process.env.ROUNDS ?? 2);
if (!existsSync(binary) || !existsSync(join(clientDir, 'index.html'))) {
  console.error(`needs ${binary} and ${clientDir}/index.html: run scripts/build first`);
  process.exit(1);
}

async function startServer() {
  const dataDir = mkdtempSync(join(tmpdir(), 'ovix-page-load-'));
  const child = spawn(binary, ['--http-port', '0', '--push-port', '0', '--data-dir', dataDir, '--demo',
    '--client-dir', clientDir], { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.resume();
  const apiBase = await new Promise((ok, fail) => {
    let out = '';
    child.once('exit', (code) => fail(new Error(`devserver exited with ${code}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /devserver: http (\S+)/.exec(out);
      if (match) ok(match[1]);
    });
  });
  return {
    apiBase,
    stop: () => new Promise((ok) => { child.once('exit', ok); child.kill('SIGTERM'); })
      .finally(() => rmSync(dataDir, { recursive: true, force: true })),
  };
}

/** Records every script the page fetches: bytes on the wire (body only) and the decoded file's gzip size. */
async function networkLog(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const requests = new Map();
  cdp.on('Network.responseReceived', ({ requestId, type, response }) => {
    if (type === 'Script') {
      requests.set(requestId, { url: response.url, headerBytes: response.encodedDataLength ?? 0,
        encoding: response.headers['content-encoding'] ?? response.headers['Content-Encoding'] ?? '' });
    }
  });
  const finished = [];
  cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    const r = requests.get(requestId);
    if (r) finished.push({ ...r, wire: encodedDataLength - r.headerBytes });
  });
  return { reset: () => { finished.length = 0; }, scripts: () => [...finished] };
}

function summary(scripts) {
  const gzip = scripts.reduce((sum, s) => {
    const file = join(clientDir, new URL(s.url).pathname);
    return sum + (existsSync(file) ? gzipSync(readFileSync(file)).length : 0);
  }, 0);
  const encodings = [...new Set(scripts.map((s) => s.encoding || 'none'))].join(',');
  return { files: scripts.length, wire: scripts.reduce((sum, s) => sum + s.wire, 0), gzip, encodings };
}

async function settle(page) {
  await page.waitForLoadState('networkidle');
  await page.waitForTimeout(1500);
}

// The client marks its elements with data-test.
selectors.setTestIdAttribute('data-test');
const server = await startServer();
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--no-first-run', '--disable-sync'],
});
try {
  console.log(`client ${clientDir}, served by ${binary}`);
  console.log(pad('round', 7) + pad('page', 11) + pad('files', 7) + pad('wire KB', 10) + pad('gzip KB', 10) +
    pad('encoding', 10) + 'load');
  const kb = (n) => (n / 1024).toFixed(1);
  for (let round = 1; round <= rounds; round++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error('page error:', e.message));
    const log = await networkLog(page);
    await page.goto(server.apiBase + '/login');
    await page.getByTestId('login-page').waitFor({ timeout: 60_000 });
    await settle(page);
    const login = summary(log.scripts());

    await page.getByPlaceholder('请输入手机号').fill('13800000001');
    await page.getByPlaceholder('请输入密码').fill('ovix1234');
    await page.getByTestId('login-submit').click();
    await page.getByTestId('main-layout').waitFor({ timeout: 30_000 });
    await settle(page);
    // The main window is a fresh page load with the session already there, as the desktop host opens it.
    log.reset();
    await page.reload();
    await page.getByTestId('main-layout').waitFor({ timeout: 30_000 });
    await settle(page);
    const main = summary(log.scripts());
    // The same window loaded on a conversation with a friend: the chat view as well.
    log.reset();
    await page.goto(server.apiBase + '/chat/group-chat?id=10002&action=0');
    await page.getByTestId('chat-view').waitFor({ timeout: 30_000 });
    await settle(page);
    const chat = summary(log.scripts());
    const load = readFileSync('/proc/loadavg', 'utf8').trim();
    for (const [name, s] of [['login', login], ['main chat', main], ['chat open', chat]]) {
      console.log(pad(round, 7) + pad(name, 11) + pad(s.files, 7) + pad(kb(s.wire), 10) + pad(kb(s.gzip), 10) +
        pad(s.encodings, 10) + load);
    }
    await context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
