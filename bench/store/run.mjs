// Store benchmark: bundles bench/store/browser.ts with the client's Vite, serves it on 127.0.0.1, runs it in
// headless Debian Chromium and prints each read's time through the store beside raw IndexedDB, with ratios.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withBenchPage, pad } from '../lib/browser-bench.mjs';

await withBenchPage(dirname(fileURLToPath(import.meta.url)), 'runStoreBench', async (tab) => {
  const rounds = Number(process.env.ROUNDS ?? 15);
  const out = await tab.evaluate((n) => window.runStoreBench(n), rounds);
  console.log(`store benchmark: ${out.messages} messages over ${out.conversations} conversations, ` +
    `loaded in ${(out.seedMs / 1000).toFixed(1)} s; median of ${rounds} rounds each`);
  console.log(`same results through the store and raw IndexedDB: ${JSON.stringify(out.checks)}`);
  console.log(pad('read', 42) + pad('store ms', 11) + pad('raw ms', 11) + 'store/raw');
  for (const r of out.results) {
    console.log(pad(r.read, 42) + pad(r.storeMs.toFixed(2), 11) + pad(r.rawMs.toFixed(2), 11) + r.ratio.toFixed(2));
  }
  if (!Object.values(out.checks).every(Boolean)) process.exitCode = 1;
});
