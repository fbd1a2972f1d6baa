// Ingest benchmark: bundles bench/ingest/browser.ts with the client's Vite, runs it in headless Debian Chromium
// and prints the offline catch-up and the live ingest through the real dispatcher beside raw IndexedDB.
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withBenchPage, pad } from '../lib/browser-bench.mjs';

await withBenchPage(dirname(fileURLToPath(import.meta.url)), 'runIngestBench', async (tab) => {
  const sizes = (process.env.SIZES ?? '2500,10000').split(',').map(Number);
  const rate = Number(process.env.RATE ?? 200);
  const seconds = Number(process.env.SECONDS ?? 10);
  const ack = Number(process.env.ACK_MS ?? 0);
  const out = await tab.evaluate((o) => window.runIngestBench(o), { sizes, rate, seconds, ack });
  console.log(`acknowledgement round trip: ${ack} ms; load average ${(await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' ')}`);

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
}, { forwardConsole: ['warning', 'info'] });
