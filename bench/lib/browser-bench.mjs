// Shared harness of the in-browser benchmarks: bundles a bench's browser.ts with the client's Vite (so it
// imports client code through "@/..."), serves it on 127.0.0.1, opens it in headless Debian Chromium and hands
// the page to the caller. With KEEP_PROFILE=dir the browser keeps its profile (and so the stores it filled) in
// that directory and the page is served on a fixed port (BENCH_PORT, 47310), so a later run finds the same origin.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const clientDir = join(dirname(fileURLToPath(import.meta.url)), '../../client');

/**
 * Processor seconds (user and system) spent so far by the processes under this one: the browser with its
 * renderer, storage and GPU processes. On a machine shared with other work this moves far less than wall time.
 */
export function browserCpuSeconds() {
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]) });
    } catch {
      // gone meanwhile
    }
  }
  const under = new Set([process.pid]);
  let ticks = 0;
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, { ppid, ticks: t }] of stats) {
      if (under.has(pid) || !under.has(ppid)) continue;
      under.add(pid);
      ticks += t;
      grew = true;
    }
  }
  return ticks / 100;
}

/**
 * Runs `use(page)` on a page that has loaded `<benchDir>/browser.ts` once `ready` (a global name) exists.
 * `client` points "@/..." at another checkout's client (with its own node_modules), to measure older code
 * with the same bench.
 */
export async function withBenchPage(benchDir, ready, use, { forwardConsole = [], client = clientDir } = {}) {
  const { build } = await import(pathToFileURL(join(clientDir, 'node_modules/vite/dist/node/index.js')).href);
  const outDir = mkdtempSync(join(tmpdir(), 'ovix-bench-'));
  await build({
    root: benchDir,
    configFile: false,
    logLevel: 'warn',
    resolve: { alias: { '@': client } },
    build: {
      outDir,
      emptyOutDir: true,
      target: 'chrome102',
      minify: true,
      lib: { entry: join(benchDir, 'browser.ts'), formats: ['es'], fileName: () => 'bench.js' },
    },
  });

  const html = '<!doctype html><meta charset="utf-8"><script type="module" src="/bench.js"></script>';
  const server = createServer((req, res) => {
    const js = req.url === '/bench.js';
    res.writeHead(200, { 'content-type': js ? 'text/javascript' : 'text/html' });
    res.end(js ? readFileSync(join(outDir, 'bench.js')) : html);
  });
  const keep = process.env.KEEP_PROFILE;
  await new Promise((resolve) => server.listen(keep ? Number(process.env.BENCH_PORT ?? 47310) : 0, '127.0.0.1', resolve));

  const options = {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--no-first-run', '--disable-sync'],
  };
  const browser = keep ? await chromium.launchPersistentContext(keep, options) : await chromium.launch(options);
  try {
    const page = await browser.newPage();
    // The page asks for the processor time at the edges of what it measures.
    await page.exposeFunction('cpuMark', () => browserCpuSeconds());
    page.on('pageerror', (e) => console.error('page error:', e));
    page.on('console', (m) => forwardConsole.includes(m.type()) && console.error(`page ${m.type()}:`, m.text()));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction((name) => typeof window[name] === 'function', ready);
    return await use(page);
  } finally {
    await browser.close();
    server.close();
    rmSync(outDir, { recursive: true, force: true });
  }
}

export const pad = (s, n) => String(s).padEnd(n);
