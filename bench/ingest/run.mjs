// Ingest benchmark: bundles bench/ingest/browser.ts with the client's Vite, runs it in headless Debian Chromium
// and prints the offline catch-up and the live ingest through the real dispatcher beside raw IndexedDB.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const clientDir = join(here, '../../client');
const { build } = await import(pathToFileURL(join(clientDir, 'node_modules/vite/dist/node/index.js')).href);

const outDir = mkdtempSync(join(tmpdir(), 'ovix-bench-ingest-'));
await build({
  root: here,
  configFile: false,
  logLevel: 'warn',
  resolve: { alias: { '@': clientDir } },
  build: {
    outDir,
    emptyOutDir: true,
    target: 'chrome102',
    minify: true,
    lib: { entry: join(here, 'browser.ts'), formats: ['es'], fileName: () => 'bench.js' },
  },
});

const page = '<!doctype html><meta charset="utf-8"><script type="module" src="/bench.js"></script>';
const server = createServer((req, res) => {
  const js = req.url === '/bench.js';
  res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
  res.end(js ? readFileSync(join(outDir, 'bench.js')) : page);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--no-first-run', '--disable-sync'],
});
try {
  const tab = await browser.newPage();
  tab.on('pageerror', (e) => console.error('page error:', e));
  tab.on('console', (m) => ['warning', 'info'].includes(m.type()) && console.error(`page ${m.type()}:`, m.text()));
  await tab.goto(url);
  await tab.waitForFunction(() => typeof window.runIngestBench === 'function');
  const sizes = (process.env.SIZES ?? '2500,10000').split(',').map(Number);
  const rate = Number(process.env.RATE ?? 200);
  const seconds = Number(process.env.SECONDS ?? 10);
  const out = await tab.evaluate((o) => window.runIngestBench(o), { sizes, rate, seconds });

  const pad = (s, n) => String(s).padEnd(n);
  console.log('offline catch-up (200 conversations), through the dispatcher vs one raw IndexedDB transaction');
  console.log(pad('messages', 10) + pad('store s', 10) + pad('msg/s', 10) + pad('ms/msg', 9) + pad('raw ms', 10) + pad('store/raw', 11) + 'list rows, badges');
  for (const c of out.catchUps) {
    console.log(
      pad(c.count, 10) + pad((c.storeMs / 1000).toFixed(2), 10) + pad(Math.round(c.count / (c.storeMs / 1000)), 10) +
        pad((c.storeMs / c.count).toFixed(3), 9) + pad(c.rawMs.toFixed(0), 10) + pad((c.storeMs / c.rawMs).toFixed(1), 11) +
        `${c.conversations}, ${c.badges}`,
    );
  }
  const l = out.live;
  console.log(`live ingest: ${l.total} pushed frames at ${l.rate}/s for ${l.seconds} s -> ${l.perSecond.toFixed(0)} msg/s handled ` +
    `(raw IndexedDB, one transaction per row: ${l.rawPerSecond.toFixed(0)} rows/s)`);
  console.log(`latency frame arrival -> shown in the list: p50 ${l.p50.toFixed(1)} ms, p90 ${l.p90.toFixed(1)} ms, ` +
    `p99 ${l.p99.toFixed(1)} ms, max ${l.max.toFixed(1)} ms`);
  const ok = out.catchUps.every((c) => c.conversations === 200 && c.badges === c.count);
  if (l.unseen) console.error(`${l.unseen} pushed messages never reached the list`);
  if (!ok || l.unseen) {
    console.error('catch-up did not end with 200 conversations whose badges add up to every message');
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
