// Nothing lost, nothing twice: the receiver's page through a push outage, through reloads while messages
// arrive, and through a browser killed in the middle of a large catch-up. The other side sends over REST all
// along; what counts is what the receiver's store holds afterwards.
import { test, expect, chromium, type Browser, type Page } from '@playwright/test';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, submitLogin, DEMO_PASSWORD } from '../support/session';
import { bubble, CHEN, LIN, openChat, PRODUCT_GROUP, typeAndSend } from '../support/chat';
import { apiLogin } from '../support/peer';
import { startPushProxy, viaPushProxy, type PushProxy } from '../support/push-proxy';

test.describe.configure({ mode: 'serial' });

let server: Devserver;
let chenToken: string;

test.beforeAll(async () => {
  test.setTimeout(120_000);
  server = await startDevserver({ demo: true });
  chenToken = await apiLogin(server.apiBase, CHEN.phone);
});
test.afterAll(async () => {
  await server?.stop();
});

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function post(path: string, body: unknown): Promise<void> {
  const answer = await fetch(`${server.apiBase}${path}`, {
    method: 'POST',
    headers: { 'access-token': chenToken, 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  expect(((await answer.json()) as { code: number }).code).toBe(200);
}
const toLin = (content: string) => post('/message', { uid: LIN.id, content, format: 0 });

interface Stored {
  messages: Array<{ messageId: number; content: string; type: string; unread: number }>;
  replys: Array<{ type: string; sender: number; badge: number }>;
}

/** What 林晓's store holds from 陈默 (one-to-one and the product group), read straight from IndexedDB. */
async function stored(page: Page): Promise<Stored> {
  for (let attempt = 0; ; attempt++) {
    try {
      return await page.evaluate(async ([dbName, chen, group]) => {
        const db = await new Promise<IDBDatabase>((resolve, reject) => {
          const open = indexedDB.open(dbName);
          open.onsuccess = () => resolve(open.result);
          open.onerror = () => reject(open.error);
        });
        const all = (table: string) =>
          new Promise<Record<string, unknown>[]>((resolve, reject) => {
            if (!db.objectStoreNames.contains(table)) return resolve([]);
            const q = db.transaction(table).objectStore(table).getAll();
            q.onsuccess = () => resolve(q.result);
            q.onerror = () => reject(q.error);
          });
        const [messages, replys] = [await all('Messages'), await all('Replys')];
        db.close();
        const fromChen = (m: Record<string, unknown>) =>
          (m.type === 'chat' && m.sender === chen) || (m.type === 'group' && m.sender === group && m.extra === chen);
        return {
          messages: messages.filter(fromChen).map((m) => ({ messageId: Number(m.messageId), content: String(m.content), type: String(m.type), unread: Number(m.unread) })),
          replys: replys.map((r) => ({ type: String(r.type), sender: Number(r.sender), badge: Number(r.badge) })),
        };
      }, [`ovixWeb_${LIN.id}`, CHEN.id, PRODUCT_GROUP] as const);
    } catch (e) {
      // A reload or a start-up may pull the page away under the read.
      if (attempt >= 20 || !/context was destroyed|navigat|Target closed|detached/i.test(String(e))) throw e;
      await sleep(250);
    }
  }
}

/** Each text exactly once: the ones missing and the ones held more than once. */
function tally(texts: string[], held: Stored) {
  const counts = new Map<string, number>();
  for (const m of held.messages) counts.set(m.content, (counts.get(m.content) ?? 0) + 1);
  return { missing: texts.filter((t) => !counts.has(t)), twice: [...counts].filter(([, n]) => n > 1).map(([t]) => t) };
}

async function logInLin(page: Page): Promise<void> {
  await page.goto(server.apiBase + '/');
  await submitLogin(page, LIN.phone, DEMO_PASSWORD);
  await expect(page.getByTestId('main-layout')).toBeVisible({ timeout: 60_000 });
}

test.describe('through the push connection', () => {
  let browser: Browser;
  let proxy: PushProxy;
  let lin: Page;

  test.beforeAll(async () => {
    test.setTimeout(120_000);
    proxy = await startPushProxy(server.pushUrl);
    browser = await launchChromium();
    const context = await browser.newContext();
    await viaPushProxy(context, proxy);
    lin = await context.newPage();
    await logInLin(lin);
  });
  test.afterAll(async () => {
    await browser?.close();
    await proxy?.close();
  });

  test('a 30 s push outage loses nothing and doubles nothing, and the page is live again within 2 s', async () => {
    test.setTimeout(150_000);
    await toLin('断线之前');
    await expect.poll(async () => tally(['断线之前'], await stored(lin)).missing, { timeout: 20_000 }).toEqual([]);

    const cdp = await lin.context().newCDPSession(lin);
    await cdp.send('Performance.enable');
    const busy = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration')!.value;
    };
    await proxy.stop();
    const busyBefore = await busy();
    const during = Array.from({ length: 15 }, (_, i) => `断线期间 ${i + 1}`);
    for (const text of during) {
      await toLin(text);
      await sleep(2_000);
    }
    const busyDuring = (await busy()) - busyBefore;
    await proxy.start();
    const back = Date.now();
    await toLin('恢复之后');
    const texts = ['断线之前', ...during, '恢复之后'];
    await expect.poll(async () => tally(texts, await stored(lin)), { timeout: 20_000 }).toEqual({ missing: [], twice: [] });
    const arrived = Date.now() - back;
    const reconnectedAfter = proxy.accepted().firstAt! - back;
    console.log(`push outage of 30 s: page busy ${(busyDuring * 1000).toFixed(0)} ms of main-thread time; ` +
      `reconnected ${reconnectedAfter} ms after the return; everything stored ${arrived} ms after it`);
    expect(reconnectedAfter).toBeLessThanOrEqual(2_000);
    expect(busyDuring).toBeLessThan(3);
  });

  test('ten reloads while messages arrive at random moments lose nothing and double nothing', async () => {
    test.setTimeout(150_000);
    const texts = Array.from({ length: 30 }, (_, i) => `刷新之间 ${i + 1}`);
    const sending = (async () => {
      for (const text of texts) {
        await sleep(100 + Math.random() * 600);
        await toLin(text);
      }
    })();
    for (let i = 0; i < 10; i++) {
      await sleep(Math.random() * 900);
      await lin.reload();
      await expect(lin.getByTestId('main-layout')).toBeVisible({ timeout: 30_000 });
    }
    await sending;
    await expect.poll(async () => tally(texts, await stored(lin)), { timeout: 30_000 }).toEqual({ missing: [], twice: [] });
  });

  test('a reload between sending and the answer leaves the message once, sent', async () => {
    await openChat(lin, server.apiBase, CHEN.id, '0');
    // The server takes the message, but the page never hears its answer: it reloads first. The held request is
    // dropped only once the old page is gone, so it is neither answered nor sent again.
    let taken = false;
    let reloaded!: () => void;
    const gone = new Promise<void>((resolve) => (reloaded = resolve));
    await lin.route('**/message', async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      await route.fetch();
      taken = true;
      await gone;
      await route.abort().catch(() => undefined);
    });
    await typeAndSend(lin, '发送途中刷新 & 🙂');
    await expect.poll(() => taken).toBe(true);
    await lin.reload();
    reloaded();
    await lin.unroute('**/message');
    await expect(lin.getByTestId('main-layout')).toBeVisible({ timeout: 30_000 });
    const mine = bubble(lin, '发送途中刷新 & 🙂');
    await expect(mine.getByTestId('read-state')).toHaveText('未读', { timeout: 30_000 }); // sent, no longer spinning
    await sleep(2_000);
    await expect(mine).toHaveCount(1);
  });

  test('my own message deleted here does not come back after a reload', async () => {
    await openChat(lin, server.apiBase, CHEN.id, '0');
    await typeAndSend(lin, '删了就不再回来');
    const mine = bubble(lin, '删了就不再回来');
    await expect(mine.getByTestId('read-state')).toHaveText('未读'); // sent: the server has it
    await mine.getByTestId('bubble').click({ button: 'right' });
    await lin.getByTestId('menu-delete').click();
    await expect(mine).toHaveCount(0);
    await toLin('删除之后'); // the page is live and has caught up once this is shown
    await lin.reload();
    await expect(bubble(lin, '删除之后')).toBeVisible({ timeout: 30_000 });
    await sleep(2_000);
    await expect(bubble(lin, '删了就不再回来')).toHaveCount(0);
  });
});

/** Debian's Chromium as a process of our own (so it can be killed outright), attached over the DevTools port. */
async function ownChromium(profile: string): Promise<{ child: ChildProcess; browser: Browser; page: Page }> {
  const child = spawn('/usr/bin/chromium', [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-port=0', 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const endpoint = await new Promise<string>((resolve, reject) => {
    let err = '';
    const timer = setTimeout(() => reject(new Error(`chromium did not start:\n${err}`)), 30_000);
    child.stderr!.on('data', (chunk) => {
      err += chunk;
      const match = /DevTools listening on (ws:\S+)/.exec(err);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
  });
  const browser = await chromium.connectOverCDP(endpoint);
  const context = browser.contexts()[0];
  const page = context.pages()[0] ?? (await context.newPage());
  return { child, browser, page };
}

/** Closes our Chromium as its user would (the profile written out, the session kept) and waits for it to be gone. */
async function closeGracefully({ child, browser }: { child: ChildProcess; browser: Browser }): Promise<void> {
  const gone = child.exitCode !== null ? Promise.resolve() : new Promise<void>((resolve) => child.once('exit', () => resolve()));
  await (await browser.newBrowserCDPSession()).send('Browser.close').catch(() => undefined);
  await gone;
}

/** Ends our Chromium process with the signal and waits for it to be gone. */
function end(child: ChildProcess, signal: NodeJS.Signals): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const gone = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  child.kill(signal);
  return gone;
}

test('the browser killed during a catch-up of 5,000 messages holds each once afterwards, with badges that add up', async () => {
  test.setTimeout(600_000);
  const profile = mkdtempSync(join(tmpdir(), 'ovix-delivery-profile-'));
  let run: Awaited<ReturnType<typeof ownChromium>> | null = null;
  try {
    const started = Date.now();
    const note = (what: string) => console.log(`${((Date.now() - started) / 1000).toFixed(1)} s: ${what}`);
    run = await ownChromium(profile);
    await logInLin(run.page);
    await closeGracefully(run);

    // 3,000 one-to-one messages and 2,000 in the group wait for 林晓 in the server's offline list, written there
    // directly: sent one by one over REST they take minutes on a busy machine, and the catch-up is what is tried.
    const chats = Array.from({ length: 3_000 }, (_, i) => `积压单聊 ${i + 1}`);
    const groups = Array.from({ length: 2_000 }, (_, i) => `积压群聊 ${i + 1}`);
    const base = (Date.now() - 86_400_000) * 1000;
    const backlog = [
      ...chats.map((content, i) => [base + i, '0', content, String(CHEN.id), String(LIN.id), '', '']),
      ...groups.map((content, i) => [base + 3_000 + i, '3', content, String(PRODUCT_GROUP), String(LIN.id), String(CHEN.id), JSON.stringify({ name: CHEN.name })]),
    ].map(([id, action, content, sender, receiver, extra, title], i) => ({ id, action, content, sender, receiver, extra, title, timestamp: Date.now() - 60_000 + i }));
    execFileSync('python3', ['-c', `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=30)
with db:
    db.executemany("INSERT INTO offline_records (owner, id, action, content, sender, receiver, extra, title, format, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '0', ?)",
                   [(${LIN.id}, r['id'], r['action'], r['content'], r['sender'], r['receiver'], r['extra'], r['title'], r['timestamp']) for r in json.load(sys.stdin)])
`, join(server.dataDir, 'devserver.sqlite')], { input: JSON.stringify(backlog) });
    note('5,000 messages waiting');

    run = await ownChromium(profile);
    const catchingUp = run.page;
    await catchingUp.goto(server.apiBase + '/');
    // Killed once part of the backlog is stored.
    await expect.poll(async () => (await stored(catchingUp)).messages.length, { timeout: 120_000, intervals: [50] }).toBeGreaterThan(0);
    const before = (await stored(catchingUp)).messages.length;
    await end(run.child, 'SIGKILL');
    note(`killed with ${before} of 5,000 stored`);

    run = await ownChromium(profile);
    const again = run.page;
    await again.goto(server.apiBase + '/');
    await expect(again.getByTestId('main-layout')).toBeVisible({ timeout: 60_000 });
    const texts = [...chats, ...groups];
    await expect.poll(async () => tally(texts, await stored(again)), { timeout: 240_000, intervals: [1_000] }).toEqual({ missing: [], twice: [] });
    note('all stored after the restart');
    expect((await stored(again)).messages).toHaveLength(5_000);
    // The badges add up to every message, none counted twice.
    await expect.poll(async () => {
      const now = await stored(again);
      return [now.replys.find((r) => r.type === 'chat' && r.sender === CHEN.id)?.badge, now.replys.find((r) => r.type === 'group' && r.sender === PRODUCT_GROUP)?.badge];
    }, { timeout: 60_000 }).toEqual([3_000, 2_000]);
    await closeGracefully(run);
  } finally {
    if (run) await end(run.child, 'SIGKILL');
    rmSync(profile, { recursive: true, force: true });
  }
});
