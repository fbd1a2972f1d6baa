// Store benchmark: bundles bench/store/browser.ts with the client's Vite, serves it on 127.0.0.1, runs it in
// headless Debian Chromium and prints each read's time through the store beside raw IndexedDB, with ratios.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const clientDir = join(here, '../../client');
const { build } = await import(pathToFileURL(join(clientDir, 'node_modules/vite/dist/node/index.js')).href);

const outDir = mkdtempSync(join(tmpdir(), 'ovix-bench-'));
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
  if (req.url === '/bench.js') {
    res.writeHead(200, { 'content-type': 'text/javascript' });
    res.end(readFileSync(join(outDir, 'bench.js')));
  } else {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(page);
  }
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
  await tab.goto(url);
  await tab.waitForFunction(() => typeof window.runStoreBench === 'function');
  const rounds = Number(process.env.ROUNDS ?? 15);
  const out = await tab.evaluate((n) => window.runStoreBench(n), rounds);
  console.log(`store benchmark: ${out.messages} messages over ${out.conversations} conversations, ` +
    `loaded in ${(out.seedMs / 1000).toFixed(1)} s; median of ${rounds} rounds each`);
  console.log(`same results through the store and raw IndexedDB: ${JSON.stringify(out.checks)}`);
  const pad = (s, n) => String(s).padEnd(n);
  console.log(pad('read', 42) + pad('store ms', 11) + pad('raw ms', 11) + 'store/raw');
  for (const r of out.results) {
    console.log(pad(r.read, 42) + pad(r.storeMs.toFixed(2), 11) + pad(r.rawMs.toFixed(2), 11) + r.ratio.toFixed(2));
  }
  if (!Object.values(out.checks).every(Boolean)) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(outDir, { recursive: true, force: true });
}
