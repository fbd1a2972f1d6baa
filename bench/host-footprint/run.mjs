// Host footprint: the desktop host against Debian's Chromium opening the same built client in --app
// mode, both on one Xvfb display in the same run. Prints, per side, the time from process start to the
// load of the first client page and the memory (PSS and RSS summed over the process tree) once the
// client's window is up, then the host/Chromium ratios.
//
//   node bench/host-footprint/run.mjs        # ROUNDS=5 for more rounds (medians are printed)
import { chromium } from 'playwright-core';
import { freePort, sleep, startXvfb } from '../lib/desktop.mjs';
import { processTree } from '../lib/host-process.mjs';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../', import.meta.url));
const hostBinary = join(root, 'build/host/ovix-im');
const clientDist = join(root, 'client/dist');
const chromiumBinary = '/usr/bin/chromium';
const rounds = Number(process.env.ROUNDS ?? 3);
const settleMs = Number(process.env.SETTLE_MS ?? 4000);
const isRoot = process.getuid?.() === 0;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.png': 'image/png', '.mp3': 'audio/mpeg', '.woff2': 'font/woff2', '.json': 'application/json' };

// The built client over http for Chromium, with the same fallback to index.html as the host.
function serveClient() {
  return new Promise((done) => {
    const server = createServer((req, res) => {
      const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
      let file = join(clientDist, path);
      if (!existsSync(file) || !path.includes('.')) file = existsSync(file + '.html') ? file + '.html' : join(clientDist, 'index.html');
      res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
      res.end(readFileSync(file));
    });
    server.listen(0, '127.0.0.1', () => done({ url: `http://127.0.0.1:${server.address().port}/`, stop: () => server.close() }));
  });
}

function memoryOf(rootPid) {
  let pss = 0;
  let rss = 0;
  const pids = processTree(rootPid);
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {}
  }
  return { pssMiB: pss / 1024, rssMiB: rss / 1024, processes: pids.length };
}

async function stopTree(child) {
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {}
  await Promise.race([new Promise((r) => child.once('exit', r)), sleep(3000)]);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {}
}

async function measureHost(display) {
  const profile = mkdtempSync(join(tmpdir(), 'ovix-bench-host-'));
  const env = {
    ...process.env,
    DISPLAY: display,
    QT_QPA_PLATFORM: 'xcb',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${await freePort()}`,
    QT_LOGGING_RULES: 'ovix.pageload.info=true',
  };
  if (isRoot) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const started = Date.now();
  const child = spawn(hostBinary, ['--profile-dir', profile], { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => (log += d));
  try {
    let loadedAt = 0;
    for (let i = 0; i < 300 && !loadedAt; i++) {
      await sleep(50);
      const match = /page loaded: \S+ ovix:\/\/app\/\S* true (\d+)/.exec(log);
      if (match) loadedAt = Number(match[1]);
    }
    if (!loadedAt) throw new Error('the host did not load its first page:\n' + log);
    await sleep(settleMs);
    return { loadMs: loadedAt - started, ...memoryOf(child.pid) };
  } finally {
    await stopTree(child);
    rmSync(profile, { recursive: true, force: true });
  }
}

async function measureChromium(display, url) {
  const profile = mkdtempSync(join(tmpdir(), 'ovix-bench-chromium-'));
  const port = await freePort();
  const args = [
    `--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--window-size=1080,760',
    '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-sync', '--disable-background-networking',
    '--disable-component-update', '--password-store=basic',
  ];
  if (isRoot) args.push('--no-sandbox');
  const started = Date.now();
  const child = spawn(chromiumBinary, args, { env: { ...process.env, DISPLAY: display }, detached: true, stdio: 'ignore' });
  try {
    await sleep(settleMs + 1000); // no probing while it starts: nothing disturbs the figures
    let memory = memoryOf(child.pid);
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    let loadedAt = 0;
    for (let i = 0; i < 300 && !loadedAt; i++) {
      const page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(url));
      loadedAt = page ? await page.evaluate(() => performance.timing.loadEventEnd).catch(() => 0) : 0;
      if (!loadedAt) await sleep(100);
    }
    await browser.close();
    if (!loadedAt) throw new Error('Chromium did not load ' + url);
    if (Date.now() - loadedAt < settleMs) {
      // A slow start (busy machine): measure again once the page has settled.
      await sleep(settleMs - (Date.now() - loadedAt));
      memory = memoryOf(child.pid);
    }
    return { loadMs: loadedAt - started, ...memory };
  } finally {
    await stopTree(child);
    rmSync(profile, { recursive: true, force: true });
  }
}

if (!existsSync(hostBinary)) throw new Error(`build the host first (scripts/build): ${hostBinary}`);
if (!existsSync(join(clientDist, 'index.html'))) throw new Error('build the client first (scripts/build)');

const xvfb = await startXvfb(90);
const server = await serveClient();
const results = { host: [], chromium: [] };
try {
  for (let round = 1; round <= rounds; round++) {
    results.host.push(await measureHost(xvfb.display));
    results.chromium.push(await measureChromium(xvfb.display, server.url));
    const [h, c] = [results.host.at(-1), results.chromium.at(-1)];
    console.log(`round ${round}: host ${h.loadMs} ms, PSS ${h.pssMiB.toFixed(1)} MiB | chromium ${c.loadMs} ms, PSS ${c.pssMiB.toFixed(1)} MiB`);
  }
} finally {
  server.stop();
  xvfb.stop();
}

const summary = (side) => ({
  loadMs: median(results[side].map((r) => r.loadMs)),
  pssMiB: median(results[side].map((r) => r.pssMiB)),
  rssMiB: median(results[side].map((r) => r.rssMiB)),
  processes: median(results[side].map((r) => r.processes)),
});
const host = summary('host');
const base = summary('chromium');
console.log(`\nmedians of ${rounds} rounds (Xvfb, --disable-gpu, client window shown, ${settleMs} ms settle)`);
console.log('                     start->load     PSS (MiB)    RSS (MiB)   processes');
const row = (name, s) =>
  console.log(`${name.padEnd(20)} ${String(s.loadMs).padStart(8)} ms ${s.pssMiB.toFixed(1).padStart(12)} ${s.rssMiB.toFixed(1).padStart(12)} ${String(s.processes).padStart(11)}`);
row('ovix-im', host);
row('chromium --app', base);
console.log(`ratio host/chromium  ${(host.loadMs / base.loadMs).toFixed(2).padStart(11)} ${(host.pssMiB / base.pssMiB).toFixed(2).padStart(12)} ${(host.rssMiB / base.rssMiB).toFixed(2).padStart(12)}`);
