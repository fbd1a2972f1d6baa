// Nothing lost, nothing twice: the receiver's page through a push outage, through reloads while messages
// arrive, and through a browser killed in the middle of a large catch-up. The other side sends over REST all
// along; what counts is what the receiver's store holds afterwards.
import { test, expect, chromium, type Browser, type Page } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevserver, type Devserver } from '../support/devserver';
import { launchChromium, submitLogin, DEMO_PASSWORD } from '../support/session';
import { CHEN, LIN, PRODUCT_GROUP } from '../support/chat';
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
const toGroup = (content: string) =>
  post('/message/group', { groupId: PRODUCT_GROUP, content, format: 0, title: JSON.stringify({ name: CHEN.name }) });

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

test('the browser killed during a catch-up of 5,000 messages holds each once afterwards, with badges that add up', async () => {
  test.setTimeout(600_000);
  const profile = mkdtempSync(join(tmpdir(), 'ovix-delivery-profile-'));
  try {
    let run = await ownChromium(profile);
    await logInLin(run.page);
    await run.browser.close();
    run.child.kill('SIGTERM');
    await new Promise((r) => run.child.once('exit', r));

    // 3,000 one-to-one messages and 2,000 in the group wait for 林晓, sent a few at a time.
    const chats = Array.from({ length: 3_000 }, (_, i) => `积压单聊 ${i + 1}`);
    const groups = Array.from({ length: 2_000 }, (_, i) => `积压群聊 ${i + 1}`);
    const jobs = [...chats.map((t) => () => toLin(t)), ...groups.map((t) => () => toGroup(t))];
    await Promise.all(Array.from({ length: 16 }, async (_, lane) => {
      for (let i = lane; i < jobs.length; i += 16) await jobs[i]();
    }));

    run = await ownChromium(profile);
    await run.page.goto(server.apiBase + '/');
    // Killed once part of the backlog is stored.
    await expect.poll(async () => (await stored(run.page)).messages.length, { timeout: 120_000, intervals: [50] }).toBeGreaterThan(0);
    const before = (await stored(run.page)).messages.length;
    run.child.kill('SIGKILL');
    await new Promise((r) => run.child.once('exit', r));
    console.log(`killed with ${before} of 5000 stored`);

    run = await ownChromium(profile);
    await run.page.goto(server.apiBase + '/');
    await expect(run.page.getByTestId('main-layout')).toBeVisible({ timeout: 60_000 });
    const texts = [...chats, ...groups];
    await expect.poll(async () => tally(texts, await stored(run.page)), { timeout: 240_000, intervals: [1_000] }).toEqual({ missing: [], twice: [] });
    expect((await stored(run.page)).messages).toHaveLength(5_000);
    // The badges add up to every message, none counted twice.
    await expect.poll(async () => {
      const now = await stored(run.page);
      return [now.replys.find((r) => r.type === 'chat' && r.sender === CHEN.id)?.badge, now.replys.find((r) => r.type === 'group' && r.sender === PRODUCT_GROUP)?.badge];
    }, { timeout: 60_000 }).toEqual([3_000, 2_000]);
    await run.browser.close();
    run.child.kill('SIGTERM');
  } finally {
    rmSync(profile, { recursive: true, force: true });
  }
});
