// Runs in the page: what the main window reads from the store before it shows the conversation list (open the
// user's store, load the list joined with each latest message, count the tab badges), timed over stores that
// hold the same conversations with histories of different sizes.
import { closeUserDb, initUserDatabase, UserDatabase } from '@/core/db';
import { countTabBadges, loadReplyList } from '@/core/dispatch/refresh';
import { messageChunks, replyRows, type HistoryShape } from '../lib/history';

const ME = 1;
const now = () => performance.now();
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The stores the search benchmark fills under a kept profile have these names too, so a million-message store is
// filled once for both.
const storeName = (size: number) => `benchIndexed${size}`;

/**
 * Makes sure the store of this size is there in full; fills it through the client's store when it is not. With
 * `withoutWords` the messages are written without their word index entries (a third of the time on this
 * machine): nothing before the list reads the index, and the store still says it is complete.
 */
async function prepare(size: number, conversations: number, withoutWords: boolean) {
  const shape: HistoryShape = { messages: size, conversations, me: ME };
  closeUserDb();
  const db = await initUserDatabase(storeName(size));
  const had = await db.table('Messages').count();
  if (had === size && (await db.table('Replys').count()) === conversations) return { size, filledMs: 0 };
  closeUserDb();
  await db.delete();
  // The store's own class, so its schema and its "index complete" mark are the client's.
  const store = new UserDatabase(storeName(size));
  if (withoutWords) store.unuse({ stack: 'dbcore', name: 'messageWords' });
  await store.open();
  const t = now();
  for (const chunk of messageChunks(shape)) {
    await store.transaction('rw', store.table('Messages'), () => store.table('Messages').bulkAdd(chunk));
  }
  await store.table('Replys').bulkAdd(replyRows(shape));
  const filledMs = now() - t;
  store.close();
  return { size, filledMs, withoutWords };
}

async function timeStartup(size: number, rounds: number) {
  const open: number[] = [];
  const list: number[] = [];
  const badges: number[] = [];
  const total: number[] = [];
  let shown = 0;
  let unread = 0;
  for (let i = 0; i < rounds; i++) {
    closeUserDb();
    const t0 = now();
    await initUserDatabase(storeName(size));
    const t1 = now();
    const rows = await loadReplyList(ME);
    const t2 = now();
    const counted = await countTabBadges(ME);
    const t3 = now();
    open.push(t1 - t0);
    list.push(t2 - t1);
    badges.push(t3 - t2);
    total.push(t3 - t0);
    shown = rows.length;
    unread = counted.chatNumber;
  }
  closeUserDb();
  return { size, shown, unread, openMs: median(open), listMs: median(list), badgesMs: median(badges), totalMs: median(total) };
}

Object.assign(window, { prepareStartupStore: prepare, timeStartup, startupBenchReady: () => true });
