// Ingest benchmark: bundles bench/ingest/browser.ts with the client's Vite, runs it in headless Debian Chromium
// and prints the offline catch-up and the live ingest through the real dispatcher beside raw IndexedDB.
// With BEFORE=<another checkout> the same bench also runs that checkout's client, alternately with this one,
// ROUNDS times (2 by default), and prints both side by side.
import { dirname, join, resolve } from 'node:path';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { withBenchPage, pad } from '../lib/browser-bench.mjs';

const benchDir = dirname(fileURLToPath(import.meta.url));
const sizes = (process.env.SIZES ?? '2500,10000').split(',').map(Number);
const rate = Number(process.env.RATE ?? 200);
const seconds = Number(process.env.SECONDS ?? 10);
const ack = Number(process.env.ACK_MS ?? 0);
const before = process.env.BEFORE ? resolve(process.env.BEFORE) : null;
const rounds = Number(process.env.ROUNDS ?? (before ? 2 : 1));
const sides = before ? [['before', join(before, 'client')], ['after', join(benchDir, '../../client')]] : [['this', undefined]];
const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');

function print(name, out, loadAt) {
  console.log(`\n== ${name}: load average ${loadAt} at the start, ${load()} at the end; acknowledgement round trip ${ack} ms`);
  console.log('offline catch-up (200 conversations), through the dispatcher vs one raw IndexedDB transaction of the same rows;');
  console.log('raw+idx: with the store\'s six Messages indexes; raw+words: and the word log row of the transaction, as the store');
  console.log('writes it. fold after: the word log folded into the index once the writes are quiet, after the list shows.');
  console.log('Wall ms, then the browser\'s processor ms (all its processes) in brackets, which a loaded machine moves far less.');
  console.log(pad('messages', 10) + pad('store', 20) + pad('ms/msg', 9) + pad('fold after', 18) + pad('raw', 18) + pad('raw+idx', 18) + pad('raw+words', 18) +
    pad('store/raw', 11) + pad('cpu s/raw', 11) + pad('cpu s/raw+words', 17) + 'list rows, badges');
  const both = (ms, cpuMs) => `${ms.toFixed(0)} (${Number.isNaN(cpuMs) ? '-' : cpuMs.toFixed(0)})`;
  for (const c of out.catchUps) {
    console.log(
      pad(c.count, 10) + pad(both(c.storeMs, c.storeCpuMs), 20) + pad((c.storeMs / c.count).toFixed(3), 9) +
        pad(Number.isNaN(c.foldMs ?? NaN) ? '-' : both(c.foldMs, c.foldCpuMs), 18) +
        pad(both(c.rawMs, c.rawCpuMs), 18) + pad(both(c.rawIndexedMs, c.rawIndexedCpuMs), 18) + pad(both(c.rawWordsMs, c.rawWordsCpuMs), 18) +
        pad((c.storeMs / c.rawMs).toFixed(1), 11) + pad((c.storeCpuMs / c.rawCpuMs).toFixed(1), 11) +
        pad((c.storeCpuMs / c.rawWordsCpuMs).toFixed(1), 17) + `${c.conversations}, ${c.badges}`,
    );
  }
  const l = out.live;
  console.log(`live ingest: ${l.total} pushed frames at ${l.rate}/s for ${l.seconds} s -> ${l.perSecond.toFixed(0)} msg/s handled, ` +
    `${l.unseen} never shown, ${l.cpuMsPerMessage.toFixed(2)} processor ms per message ` +
    `(raw IndexedDB, one transaction per row: ${l.rawPerSecond.toFixed(0)} rows/s, ${l.rawCpuMsPerRow.toFixed(2)} processor ms per row)`);
  console.log(`latency frame arrival -> shown in the list: p50 ${l.p50.toFixed(1)} ms, p90 ${l.p90.toFixed(1)} ms, ` +
    `p99 ${l.p99.toFixed(1)} ms, max ${l.max.toFixed(1)} ms`);
}

function table(runs) {
  console.log('\nside by side (columns in the order run)');
  const head = runs.map((r) => `${r.name} #${r.round}`);
  const row = (label, f) => console.log(pad(label, 34) + runs.map((r) => pad(f(r.out), 16)).join(''));
  console.log(pad('', 34) + head.map((h) => pad(h, 16)).join(''));
  console.log(pad('load average (1 min) at start', 34) + runs.map((r) => pad(r.loadAt.split(' ')[0], 16)).join(''));
  sizes.forEach((size, i) => {
    row(`catch-up of ${size}: s (store/raw)`, (o) => `${(o.catchUps[i].storeMs / 1000).toFixed(2)} (${(o.catchUps[i].storeMs / o.catchUps[i].rawMs).toFixed(1)})`);
    row(`  processor s (store/raw)`, (o) => `${(o.catchUps[i].storeCpuMs / 1000).toFixed(2)} (${(o.catchUps[i].storeCpuMs / o.catchUps[i].rawCpuMs).toFixed(1)})`);
    row(`  processor s raw+words (store/it)`, (o) => `${(o.catchUps[i].rawWordsCpuMs / 1000).toFixed(2)} (${(o.catchUps[i].storeCpuMs / o.catchUps[i].rawWordsCpuMs).toFixed(1)})`);
    row(`  index fold after, processor s`, (o) => (Number.isNaN(o.catchUps[i].foldCpuMs ?? NaN) ? '-' : (o.catchUps[i].foldCpuMs / 1000).toFixed(2)));
  });
  row(`live ${rate}/s: handled msg/s`, (o) => o.live.perSecond.toFixed(0));
  row('live: never shown', (o) => String(o.live.unseen));
  row('live: frame to list p50/p99 ms', (o) => `${o.live.p50.toFixed(0)}/${o.live.p99.toFixed(0)}`);
  row('live: processor ms per message', (o) => o.live.cpuMsPerMessage.toFixed(2));
  row('raw IndexedDB, 1 tx per row, rows/s', (o) => o.live.rawPerSecond.toFixed(0));
}

const runs = [];
for (let round = 1; round <= rounds; round++) {
  for (const [name, client] of sides) {
    const loadAt = load();
    const out = await withBenchPage(benchDir, 'runIngestBench', (tab) => tab.evaluate((o) => window.runIngestBench(o), { sizes, rate, seconds, ack }), {
      forwardConsole: ['warning', 'info'],
      ...(client ? { client } : {}),
    });
    print(`${name}${rounds > 1 ? ` #${round}` : ''}`, out, loadAt);
    runs.push({ name, round, loadAt, out });
    const ok = out.catchUps.every((c) => c.conversations === 200 && c.badges === c.count);
    if (!ok || out.live.unseen) {
      console.error(`${name}: catch-up did not end with 200 conversations whose badges add up, or pushed messages never reached the list`);
      process.exitCode = 1;
    }
  }
}
if (runs.length > 1) table(runs);
