// Host session: the desktop host logged in through the devserver while other people send it messages and the
// person opens one conversation after another. Prints the memory (PSS over the host's process tree, and of the
// host's own process, the renderers and the rest) about every minute, so what grows shows as a curve.
//
//   scripts/build && cd bench && npm ci && node host-session/run.mjs
//   MESSAGES=20000 OPENS=200 RATE=20 (messages per second) SAMPLE_S=60
import { chromium } from 'playwright-core';
import { freePort, sleep, startXvfb } from '../lib/desktop.mjs';
import { processTree } from '../lib/host-process.mjs';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../', import.meta.url));
const hostBinary = join(root, 'build/host/ovix-im');
const devserverBinary = join(root, 'build/devserver/devserver');
const messages = Number(process.env.MESSAGES ?? 20000);
const opens = Number(process.env.OPENS ?? 200);
const rate = Number(process.env.RATE ?? 20);
const sampleMs = Number(process.env.SAMPLE_S ?? 60) * 1000;
const isRoot = process.getuid?.() === 0;
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// The person logged in (林晓), two friends who write to her and the two demo groups they share with her.
const ME = { phone: '13800000001', id: 10001 };
const PEERS = [
  { phone: '13800000002', id: 10002 },
  { phone: '13800000003', id: 10003 },
];
const GROUPS = [1, 2];

async function startDevserver(dataDir) {
  const child = spawn(devserverBinary, ['--http-port', '0', '--push-port', '0', '--data-dir', dataDir, '--demo',
    '--client-dir', join(root, 'client/dist')], { stdio: ['ignore', 'pipe', 'ignore'] });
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
  return { apiBase, pushUrl, stop: () => child.kill('SIGTERM') };
}

const pssOf = (pid) => {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
};
const kindOf = (pid) => {
  try {
    const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    return /--type=renderer/.test(cmd) ? 'renderer' : 'other';
  } catch {
    return 'other';
  }
};

function memoryOf(hostPid) {
  const out = { total: 0, host: pssOf(hostPid), renderers: 0, other: 0, processes: 0 };
  for (const pid of processTree(hostPid)) {
    out.processes++;
    const pss = pid === hostPid ? out.host : pssOf(pid);
    out.total += pss;
    if (pid !== hostPid) out[kindOf(pid) === 'renderer' ? 'renderers' : 'other'] += pss;
  }
  return out;
}

async function apiLogin(apiBase, phone) {
  const password = createHash('md5').update('ovix1234').digest('hex');
  const answer = await fetch(`${apiBase}/user/login?telephone=%2B86${phone}&password=${password}`, { method: 'POST' });
  const body = await answer.json();
  if (body.code !== 200) throw new Error(`login ${phone}: ${JSON.stringify(body)}`);
  return body.token;
}

async function post(apiBase, token, path, body) {
  const answer = await fetch(`${apiBase}${path}`, {
    method: 'POST',
    headers: { 'access-token': token, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  return (await answer.json()).code;
}

async function labelOf(page) {
  return page.evaluate(() => window.__OVIX_BRIDGE__?.label ?? null).catch(() => null);
}

async function waitForLabel(browser, label, timeoutMs = 60_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    for (const page of browser.contexts().flatMap((c) => c.pages())) if ((await labelOf(page)) === label) return page;
    await sleep(200);
  }
  throw new Error(`no window "${label}"`);
}

const texts = ['明天上午十点开会，记得带上项目进度报告', 'ok, see you tomorrow at the meeting 👍', '收到 & 谢谢！',
  '这个方案我再看看，下午给你回复', 'please check the invoice + contract before Friday', '🎉🎉 生日快乐！'];

if (!existsSync(hostBinary) || !existsSync(devserverBinary)) throw new Error('build first (scripts/build)');
const dataDir = mkdtempSync(join(tmpdir(), 'ovix-session-data-'));
const profile = mkdtempSync(join(tmpdir(), 'ovix-session-profile-'));
const xvfb = await startXvfb(120);
const server = await startDevserver(dataDir);
const debugPort = await freePort();
const env = {
  ...process.env,
  DISPLAY: xvfb.display,
  QT_QPA_PLATFORM: 'xcb',
  DBUS_SESSION_BUS_ADDRESS: 'disabled:',
  QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
};
if (isRoot) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
const host = spawn(hostBinary, ['--profile-dir', profile, '--api-base', server.apiBase, '--push-url', server.pushUrl],
  { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
let hostLog = '';
host.stderr.on('data', (d) => (hostLog = (hostLog + d).slice(-4000)));
const started = Date.now();
const curve = [];
const sample = (label) => {
  const m = memoryOf(host.pid);
  curve.push({ at: (Date.now() - started) / 1000, label, ...m });
  const f = (x) => x.toFixed(0).padStart(6);
  console.log(`${((Date.now() - started) / 60000).toFixed(1).padStart(5)} min ${label.padEnd(26)} PSS ${f(m.total)} MiB: host ` +
    `${f(m.host)}, renderers ${f(m.renderers)}, other ${f(m.other)} (${m.processes} processes; load ${load()})`);
};

let browser;
try {
  for (const deadline = Date.now() + 120_000; !browser && Date.now() < deadline; ) {
    if (host.exitCode !== null) throw new Error('the host ended:\n' + hostLog);
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`, { noDefaults: true }).catch(() => sleep(200).then(() => undefined));
  }
  if (!browser) throw new Error('the host opened no debugging port:\n' + hostLog);
  const login = await waitForLabel(browser, 'main_login');
  await login.getByPlaceholder('请输入手机号').fill(ME.phone);
  await login.getByPlaceholder('请输入密码').fill('ovix1234');
  await login.locator('[data-test="login-submit"]').click();
  const main = await waitForLabel(browser, 'main');
  await main.locator('[data-test="main-layout"]').waitFor({ timeout: 60_000 });
  await sleep(5000);
  sample('logged in, at rest');

  const tokens = await Promise.all(PEERS.map((p) => apiLogin(server.apiBase, p.phone)));
  const conversations = [...PEERS.map((p) => `chat:${p.id}`), ...GROUPS.map((g) => `group:${g}`)];
  let sent = 0;
  let opened = 0;
  let failed = 0;
  // Senders post side by side at RATE in all; the person opens the next conversation at an even pace over the
  // time the messages take.
  const senders = 4;
  const sessionMs = (messages / rate) * 1000;
  const sendOne = async () => {
    const n = sent++;
    const from = n % PEERS.length;
    const text = `${texts[n % texts.length]} #${n}`;
    const code = n % 4 >= 2
      ? await post(server.apiBase, tokens[from], '/message/group', { groupId: GROUPS[n % 2], content: text, format: 0 })
      : await post(server.apiBase, tokens[from], '/message', { uid: ME.id, content: text, format: 0 });
    if (code !== 200) failed++;
  };
  const sending = Array.from({ length: senders }, async () => {
    while (sent < messages) {
      const t = Date.now();
      await sendOne().catch(() => failed++);
      await sleep(Math.max(0, (senders * 1000) / rate - (Date.now() - t)));
    }
  });
  const opening = (async () => {
    const begin = Date.now();
    while (opened < opens) {
      const key = conversations[opened % conversations.length];
      await main.locator(`[data-test="reply-item"][data-reply="${key}"]`).click({ timeout: 30_000 }).catch(() => failed++);
      opened++;
      await sleep(Math.max(0, begin + (opened * sessionMs) / opens - Date.now()));
    }
  })();
  const sampling = setInterval(() => sample(`${sent} received, ${opened} opened`), sampleMs);
  await Promise.all([...sending, opening]);
  clearInterval(sampling);
  await sleep(10_000);
  sample(`${sent} received, ${opened} opened`);
  await main.locator('[data-test="reply-item"]').first().click().catch(() => {});
  await sleep(Number(process.env.REST_S ?? 30) * 1000);
  sample('at rest after the session');
  const first = curve[0];
  const last = curve.at(-1);
  console.log(`\n${sent} messages (${failed} failed steps), ${opened} conversations opened in ` +
    `${((Date.now() - started) / 60000).toFixed(1)} min; PSS ${first.total.toFixed(0)} -> ${last.total.toFixed(0)} MiB ` +
    `(host ${first.host.toFixed(0)} -> ${last.host.toFixed(0)}, renderers ${first.renderers.toFixed(0)} -> ${last.renderers.toFixed(0)})`);
} finally {
  await browser?.close().catch(() => {});
  try {
    process.kill(-host.pid, 'SIGTERM');
  } catch {}
  await sleep(3000);
  try {
    process.kill(-host.pid, 'SIGKILL');
  } catch {}
  server.stop();
  xvfb.stop();
  rmSync(profile, { recursive: true, force: true });
  rmSync(dataDir, { recursive: true, force: true });
}
