// Shared pieces of the desktop benchmarks: a virtual display, the reference server with the demo data, the host
// with a debugging port, Debian's Chromium on the same display, and the machine's load. Every process is started
// in a group of its own, so stopping it ends its renderers and helpers too.
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = fileURLToPath(new URL('../../', import.meta.url));
export const hostBinary = join(root, 'build/host/ovix-im');
export const devserverBinary = join(root, 'build/devserver/devserver');
export const clientDist = join(root, 'client/dist');
export const chromiumBinary = '/usr/bin/chromium';
export const isRoot = process.getuid?.() === 0;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
/** The load averages over 1, 5 and 15 minutes. */
export const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

export function freePort() {
  return new Promise((done) => {
    const server = createNetServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** A process group started by `spawnGroup`: SIGTERM to all of it, SIGKILL to what is left after 3 s. */
export async function stopGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {}
  await Promise.race([ended, sleep(3000)]);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {}
}

// Each in a process group of its own, and told to end (SIGTERM) should this script die first: a host left behind
// keeps its renderers busy retrying a server that is gone.
function spawnGroup(binary, args, options) {
  return spawn('setpriv', ['--pdeathsig', 'TERM', '--', binary, ...args], { ...options, detached: true });
}

export async function startXvfb(firstDisplay = 140) {
  for (let display = firstDisplay; display < firstDisplay + 40; display++) {
    if (existsSync(`/tmp/.X11-unix/X${display}`) || existsSync(`/tmp/.X${display}-lock`)) continue;
    const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let i = 0; i < 50 && !existsSync(`/tmp/.X11-unix/X${display}`); i++) await sleep(100);
    if (existsSync(`/tmp/.X11-unix/X${display}`)) return { display: `:${display}`, stop: () => xvfb.kill() };
    xvfb.kill();
  }
  throw new Error('could not start Xvfb');
}

/** The reference server with the demo people and their chats on a fresh data directory, serving the built client. */
export async function startDevserver({ clientDir = clientDist } = {}) {
  if (!existsSync(devserverBinary)) throw new Error(`build first (scripts/build): ${devserverBinary}`);
  const dataDir = mkdtempSync(join(tmpdir(), 'ovix-bench-data-'));
  const child = spawnGroup(devserverBinary, ['--http-port', '0', '--push-port', '0', '--data-dir', dataDir, '--demo',
    '--demo-chats', '--client-dir', clientDir], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  const [apiBase, pushUrl] = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error('devserver did not start')), 60_000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /devserver: http (\S+) push (\S+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        done([m[1], m[2]]);
      }
    });
  });
  return {
    apiBase,
    pushUrl,
    async stop() {
      await stopGroup(child);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

const pagesOf = (browser) => browser.contexts().flatMap((c) => c.pages());

async function connect(port, child, what, output) {
  for (const deadline = Date.now() + 120_000; Date.now() < deadline; ) {
    if (child.exitCode !== null) throw new Error(`${what} ended:\n${output()}`);
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true }).catch(() => null);
    if (browser) return browser;
    await sleep(200);
  }
  throw new Error(`${what} opened no debugging port:\n${output()}`);
}

/**
 * The host on a fresh profile, pointed at the server, on `display`, without a GPU, attached over its debugging
 * port. `page(label)` waits for the web view with that bridge label.
 */
export async function startHost({ display, apiBase, pushUrl, env = {}, binary = hostBinary }) {
  if (!existsSync(binary)) throw new Error(`build first (scripts/build): ${binary}`);
  const profile = mkdtempSync(join(tmpdir(), 'ovix-bench-host-'));
  const port = await freePort();
  const fullEnv = {
    ...process.env,
    DISPLAY: display,
    QT_QPA_PLATFORM: 'xcb',
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    ...env,
  };
  if (isRoot) fullEnv.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const args = ['--profile-dir', profile];
  if (apiBase) args.push('--api-base', apiBase);
  if (pushUrl) args.push('--push-url', pushUrl);
  const child = spawnGroup(binary, args, { env: fullEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => (log = (log + d).slice(-20_000)));
  const output = () => log;
  let browser;
  try {
    browser = await connect(port, child, 'the host', output);
  } catch (e) {
    await stopGroup(child);
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  const labelOf = (page) => page.evaluate(() => window.__OVIX_BRIDGE__?.label ?? null).catch(() => null);
  return {
    pid: child.pid,
    output,
    /** The browser context of the host's pages (init scripts reach every window opened from now on). */
    context: () => browser.contexts()[0],
    /** The web view labelled `label` whose address passes `urlTest`, once there. */
    async page(label, timeoutMs = 60_000, urlTest = () => true) {
      for (const deadline = Date.now() + timeoutMs; Date.now() < deadline; ) {
        for (const page of pagesOf(browser)) {
          if (urlTest(page.url()) && (await labelOf(page)) === label) return page;
        }
        await sleep(50);
      }
      throw new Error(`no window "${label}":\n${log}`);
    },
    async stop() {
      await browser.close().catch(() => {});
      await stopGroup(child);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Debian's Chromium in app mode on `url`, fresh profile, same display and flags as the host. */
export async function startChromium({ display, url, width = 1100, height = 760 }) {
  const profile = mkdtempSync(join(tmpdir(), 'ovix-bench-chromium-'));
  const port = await freePort();
  const args = [
    `--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, `--window-size=${width},${height}`,
    '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-sync', '--disable-background-networking',
    '--disable-component-update', '--password-store=basic',
  ];
  if (isRoot) args.push('--no-sandbox');
  const child = spawnGroup(chromiumBinary, args, { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  let browser;
  try {
    browser = await connect(port, child, 'chromium', () => '');
  } catch (e) {
    await stopGroup(child);
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    pid: child.pid,
    async page(timeoutMs = 60_000) {
      for (const deadline = Date.now() + timeoutMs; Date.now() < deadline; ) {
        const page = pagesOf(browser).find((p) => p.url().startsWith(url.replace(/\/[^/]*$/, '/')));
        if (page) return page;
        await sleep(50);
      }
      throw new Error('chromium opened no page of ' + url);
    },
    async stop() {
      await browser.close().catch(() => {});
      await stopGroup(child);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
