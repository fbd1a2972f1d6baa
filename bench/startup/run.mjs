// Start-up benchmark: bundles bench/startup/browser.ts with the client's Vite, runs it in headless Debian Chromium
// and prints, per history size, how long the main window's store work before the conversation list takes, and
// its ratio to the smallest size.
import { readFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withBenchPage, pad } from '../lib/browser-bench.mjs';

const sizes = (process.env.SIZES ?? '1000,1000000').split(',').map(Number);
const conversations = Number(process.env.CONVERSATIONS ?? 1000);
const rounds = Number(process.env.ROUNDS ?? 7);
const passes = Number(process.env.PASSES ?? 2);
// Larger stores are filled without word index entries, which nothing before the list reads.
const wordsUpTo = Number(process.env.WORDS_UP_TO ?? 100000);
const load = () => readFileSync('/proc/loadavg', 'utf8').trim();
const ms = (x) => x.toFixed(0);

await withBenchPage(dirname(fileURLToPath(import.meta.url)), 'startupBenchReady', async (tab) => {
  tab.setDefaultTimeout(0);
  for (const size of sizes) {
    const p = await tab.evaluate(([s, c, w]) => window.prepareStartupStore(s, c, w), [size, conversations, size > wordsUpTo]);
    console.log(p.filledMs
      ? `filled ${size} messages in ${(p.filledMs / 1000).toFixed(1)} s${p.withoutWords ? ' (without word index entries)' : ''}`
      : `${size} messages: store kept from an earlier run`);
  }
  for (let pass = 1; pass <= passes; pass++) {
    console.log(`\npass ${pass}: ${conversations} conversations, median of ${rounds} (load ${load()})`);
    console.log(pad('messages', 12) + pad('shown', 8) + pad('unread', 8) + pad('open ms', 10) + pad('list ms', 10) +
      pad('badges ms', 11) + pad('total ms', 10) + 'ratio to smallest');
    let first = null;
    for (const size of sizes) {
      const o = await tab.evaluate(([s, r]) => window.timeStartup(s, r), [size, rounds]);
      first ??= o.totalMs;
      console.log(pad(size, 12) + pad(o.shown, 8) + pad(o.unread, 8) + pad(ms(o.openMs), 10) + pad(ms(o.listMs), 10) +
        pad(ms(o.badgesMs), 11) + pad(ms(o.totalMs), 10) + (o.totalMs / first).toFixed(2));
    }
  }
}, { forwardConsole: ['warning', 'error'] });
