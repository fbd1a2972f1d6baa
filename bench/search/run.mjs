// Search benchmark: bundles bench/search/browser.ts with the client's Vite, runs it in headless Debian Chromium
// and prints the message search through the word index beside a raw cursor scan of the same store, per size.
import { readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withBenchPage, pad } from '../lib/browser-bench.mjs';

const sizes = (process.env.SIZES ?? '100000').split(',').map(Number);
const rounds = Number(process.env.ROUNDS ?? 5);
const passes = Number(process.env.PASSES ?? 2);
const oldScanUpTo = Number(process.env.OLD_SCAN_UP_TO ?? 100000);
const upgradeUpTo = Number(process.env.UPGRADE_UP_TO ?? 100000);
// The old-schema store (the insert baseline and the upgrade) and a raw scan per round only up to this size; above
// it the raw scan runs once per query and pass.
const legacyUpTo = Number(process.env.LEGACY_UP_TO ?? 100000);
const conversationsOf = (size) => Number(process.env.CONVERSATIONS ?? Math.min(1000, Math.max(200, size / 100)));
const queries = (process.env.QUERIES ?? '会议|你好明天|deadline|project deadline').split('|');
// A kept browser profile keeps the filled stores: a later run with the same KEEP_PROFILE skips the fill.
const reuse = Boolean(process.env.KEEP_PROFILE);
const load = () => readFileSync('/proc/loadavg', 'utf8').trim();
const ms = (x) => (x === null || x === undefined ? '-' : x.toFixed(0));

await withBenchPage(dirname(fileURLToPath(import.meta.url)), 'searchBenchReady', async (tab) => {
  tab.setDefaultTimeout(0);
  for (const size of sizes) {
    const conversations = conversationsOf(size);
    const legacy = size <= legacyUpTo;
    const f = await tab.evaluate(([s, c, r, l]) => window.fillSearchBench(s, c, r, l), [size, conversations, reuse, legacy]);
    console.log(`\n${size} messages over ${conversations} conversations (load ${load()})`);
    if (f.reused) {
      console.log(`stores kept from an earlier run (KEEP_PROFILE): no insert or size figures; ` +
        `indexed again in the background in ${(f.reindexMs / 1000).toFixed(1)} s`);
    } else {
      const withFold = f.indexedMs + f.foldMs;
      console.log(legacy
        ? `insert: ${(f.indexedMs / 1000).toFixed(1)} s with the word index (its log folded after that in ` +
          `${(f.foldMs / 1000).toFixed(1)} s), ${(f.rawMs / 1000).toFixed(1)} s into the old schema; index cost ` +
          `${((f.indexedMs - f.rawMs) / size).toFixed(3)} ms per message in the insert (ratio ${(f.indexedMs / f.rawMs).toFixed(2)}), ` +
          `${((withFold - f.rawMs) / size).toFixed(3)} ms with the fold (ratio ${(withFold / f.rawMs).toFixed(2)})`
        : `insert: ${(f.indexedMs / 1000).toFixed(1)} s with the word index, its log folded in ${(f.foldMs / 1000).toFixed(1)} s ` +
          `(no old-schema store at this size)`);
      console.log(`index: ${f.wordRows} chunk rows for ${f.terms} keys, ${f.entries} entries (${(f.entries / size).toFixed(1)} per message, ` +
      `${(f.keyChars / f.entries).toFixed(1)} characters each); origin storage grew ${(f.indexedBytes / 2 ** 20).toFixed(0)} MiB ` +
      (legacy ? `with the index vs ${(f.legacyBytes / 2 ** 20).toFixed(0)} MiB without` : 'with the index'));
    }
    for (let pass = 1; pass <= passes; pass++) {
      const rawRounds = legacy ? rounds : 1;
      const out = await tab.evaluate(([q, r, rr, old]) => window.timeSearchQueries(q, r, rr, old), [queries, rounds, rawRounds, size <= oldScanUpTo]);
      console.log(`pass ${pass}, median of ${rounds} (raw scan: of ${rawRounds}) (load ${load()})`);
      console.log(pad('query', 20) + pad('groups', 8) + pad('hits', 8) + pad('index ms', 10) + pad('open 1st ms', 13) +
        pad('raw scan ms', 13) + pad('index/raw', 11) + pad('old search ms', 15) + 'same hits');
      for (const o of out) {
        console.log(pad(`"${o.q}"`, 20) + pad(o.groups, 8) + pad(o.hits, 8) + pad(ms(o.indexMs), 10) + pad(ms(o.openMs), 13) +
          pad(ms(o.rawMs), 13) +
          pad((o.indexMs / o.rawMs).toFixed(3), 11) + pad(ms(o.oldMs), 15) + (o.same ? 'yes' : 'NO'));
        if (!o.same) process.exitCode = 1;
      }
    }
    if (size <= upgradeUpTo && legacy && !f.reused) {
      const u = await tab.evaluate((q) => window.upgradeLegacyStore(q), queries[0]);
      console.log(`old-schema store opened by the client: open ${ms(u.openMs)} ms; "${queries[0]}" while indexing ` +
        `(${u.indexedAtSearch} of ${u.total} indexed) ${ms(u.duringMs)} ms, after ${ms(u.afterMs)} ms; background ` +
        `indexing done in ${(u.indexMs / 1000).toFixed(1)} s; same hits ${u.same ? 'yes' : 'NO'} (load ${load()})`);
      if (!u.same) process.exitCode = 1;
    }
  }
}, { forwardConsole: ['warning', 'error'] });
