// Hand-over: from pressing 登录 to the conversation list, in the host and in Debian's Chromium running the same
// client from the reference server, alternately on one virtual display. Each side gets a fresh server with the
// demo data and a fresh profile; the demo user logs in and the time runs from the click on 登录 (the event's own
// time stamp) to the frame that first painted a conversation of the list, both read in the pages on the machine's
// clock. Prints each figure with the load at its start, the host/Chromium ratio per round
// and the median ratio of each pass.
//
//   bench/hand-over/run.sh        # ROUNDS=5 PASSES=2 SETTLE_MS=3000
import {
  clientDist, hostBinary, load, median, sleep, startChromium, startDevserver, startHost, startXvfb,
} from '../lib/desktop.mjs';

const rounds = Number(process.env.ROUNDS ?? 5);
const passes = Number(process.env.PASSES ?? 2);
// Time between the login form's appearance and the click: a person types meanwhile, and what the window does at
// start-up (its own update check, the start-up window's retirement) is not part of the hand-over.
const settleMs = Number(process.env.SETTLE_MS ?? 3000);
const phone = '13800000001';
const password = 'ovix1234';
const CLICK_KEY = 'ovix_bench_click_at';
const binary = hostBinary;
const clientDir = clientDist;

// Notes when the first conversation of the list was painted: the frame after its title entered the page (the
// next task after the frame's callbacks). Installed before the page's scripts run, so it sees the list arrive
// whatever client build is measured.
function watchList() {
  window.__ovixWatching = true;
  const seen = () => {
    if (window.__ovixListSeen || !document.querySelector('[data-test="reply-title"]')) return;
    window.__ovixListSeen = true;
    requestAnimationFrame(() => setTimeout(() => (window.__ovixListPaintedAt = performance.timeOrigin + performance.now())));
  };
  const watch = () => {
    seen();
    new MutationObserver(seen).observe(document.documentElement, { childList: true, subtree: true });
  };
  if (document.documentElement) watch();
  else document.addEventListener('readystatechange', watch, { once: true });
}

async function fillLogin(page) {
  await page.locator('[data-test="login-page"]').waitFor({ timeout: 60_000 });
  await page.getByPlaceholder('请输入手机号').fill(phone);
  await page.getByPlaceholder('请输入密码').fill(password);
  await sleep(settleMs);
  // The click's own time, kept where the window that shows the list can read it (the same origin's storage).
  await page.evaluate(watchList);
  await page.evaluate((key) => {
    localStorage.removeItem(key);
    document.addEventListener('click', (e) => localStorage.setItem(key, String(performance.timeOrigin + e.timeStamp)),
      { capture: true, once: true });
  }, CLICK_KEY);
}

/** When the first conversation of the list was painted, and when the page itself started, on the epoch clock. */
async function listPaint(page) {
  for (const deadline = Date.now() + 60_000; Date.now() < deadline; await sleep(50)) {
    if (!(await page.evaluate(() => window.__ovixWatching === true))) throw new MissedPage();
    const t = await page.evaluate((key) => ({
      clickAt: Number(localStorage.getItem(key)),
      paintedAt: window.__ovixListPaintedAt,
      pageStartedAt: performance.timeOrigin,
    }), CLICK_KEY);
    if (t.paintedAt) return t;
  }
  throw new Error('no conversation list within 60 s');
}

// The debugging protocol now and then attaches to a new window only after its page has started, so the watch is
// not in it: that round of the host is run again.
class MissedPage extends Error {}

async function measureHost(display) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await measureHostOnce(display);
    } catch (e) {
      if (!(e instanceof MissedPage) || attempt === 3) throw e;
      console.log('        (the watch missed the new window; the host runs again)');
    }
  }
}

async function measureHostOnce(display) {
  const server = await startDevserver({ clientDir });
  const host = await startHost({ display, apiBase: server.apiBase, pushUrl: server.pushUrl, binary });
  try {
    await host.context().addInitScript(watchList);
    const login = await host.page('main_login');
    await fillLogin(login);
    const at = load();
    await login.locator('[data-test="login-submit"]').click();
    // The main window of the session (the one made at start-up, before the login, carried no token).
    const main = await host.page('main', 60_000, (url) => url.includes('token='));
    const t = await listPaint(main);
    return { ms: t.paintedAt - t.clickAt, pageMs: t.pageStartedAt - t.clickAt, load: at };
  } finally {
    await host.stop();
    await server.stop();
  }
}

async function measureChromium(display) {
  const server = await startDevserver({ clientDir });
  const browser = await startChromium({ display, url: server.apiBase + '/login' });
  try {
    const page = await browser.page();
    await fillLogin(page);
    const at = load();
    await page.locator('[data-test="login-submit"]').click();
    const t = await listPaint(page);
    return { ms: t.paintedAt - t.clickAt, load: at };
  } finally {
    await browser.stop();
    await server.stop();
  }
}

const ms = (x) => `${x.toFixed(0)} ms`.padStart(9);
console.log(`host ${binary}, client ${clientDir}`);
const xvfb = await startXvfb();
const summary = [];
try {
  for (let pass = 1; pass <= passes; pass++) {
    console.log(`\npass ${pass}: ${rounds} rounds, click on 登录 -> first conversation painted (load 1/5/15 min at each start)`);
    console.log('round   host                              chromium                     host/chromium');
    const ratios = [];
    const hosts = [];
    const chromiums = [];
    for (let round = 1; round <= rounds; round++) {
      // Alternate who goes first, so neither side always runs on the machine the other has just warmed.
      const hostFirst = round % 2 === 1;
      const first = hostFirst ? await measureHost(xvfb.display) : await measureChromium(xvfb.display);
      const second = hostFirst ? await measureChromium(xvfb.display) : await measureHost(xvfb.display);
      const [h, c] = hostFirst ? [first, second] : [second, first];
      const ratio = h.ms / c.ms;
      ratios.push(ratio);
      hosts.push(h.ms);
      chromiums.push(c.ms);
      console.log(`${String(round).padEnd(8)}${ms(h.ms)} (page at ${ms(h.pageMs).trim()}, load ${h.load})`.padEnd(42) +
        `${ms(c.ms)} (load ${c.load})`.padEnd(29) + ratio.toFixed(2).padStart(8));
    }
    const line = `median  ${ms(median(hosts))}`.padEnd(42) + `${ms(median(chromiums))}`.padEnd(29) +
      median(ratios).toFixed(2).padStart(8) + `   (load now ${load()})`;
    console.log(line);
    summary.push(median(ratios));
  }
} finally {
  xvfb.stop();
}
console.log(`\nmedian host/chromium ratio per pass: ${summary.map((r) => r.toFixed(2)).join(', ')}`);
