// Starts the desktop host (build/host/ovix-im) headless and attaches Playwright to its web views over
// CDP. Playwright cannot open pages in the host: scenarios drive the host's own windows.
import { chromium, type Browser, type Page } from '@playwright/test';
import { spawn, type ChildProcess } from 'node:child_process';
import { spawnTied } from './tied-child';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const HOST_BINARY = fileURLToPath(new URL('../../../build/host/ovix-im', import.meta.url));

export interface HostOptions {
  apiBase?: string;
  pushUrl?: string;
  profileDir?: string;
  /** An X display (e.g. ":99" of an Xvfb the scenario started) instead of the offscreen platform; window
   * focus only exists on a real display. */
  display?: string;
  /** Variables set (or, when undefined, removed) in the host's environment only, e.g. its session bus. */
  env?: Record<string, string | undefined>;
}

export interface RunningHost {
  browser: Browser;
  /** The page whose bridge label is `label` (waits for it). */
  page(label: string): Promise<Page>;
  waitForPage(label: string, timeoutMs?: number): Promise<Page>;
  /** Starts a second `ovix-im` on the same profile; resolves with its exit code. */
  launchSecond(): Promise<number>;
  /** Everything the host wrote to standard output and error so far. */
  output(): string;
  /** True once the host process has ended. */
  exited(): boolean;
  /** Sends SIGTERM; resolves with whether the process ended by itself within `limitMs` (stop() cleans up). */
  terminate(limitMs: number): Promise<boolean>;
  stop(): Promise<void>;
  /**
   * The page of the one main-family window once the client has settled: it starts in the hidden
   * "main" and may move to another window (the login window) right away.
   */
  mainPage(timeoutMs?: number): Promise<Page>;
}

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: string };

/** Calls a host command through the page's bridge and reports the outcome instead of throwing. */
export function invoke(page: Page, name: string, args?: unknown): Promise<InvokeResult> {
  return page.evaluate(
    ([name, args]) =>
      (window as any).__OVIX_BRIDGE__
        .invoke(name, args)
        .then((value: unknown) => ({ ok: true, value }), (error: unknown) => ({ ok: false, error: String(error) })),
    [name, args] as const,
  );
}

export function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function hostEnvironment(debugPort?: number, display?: string, extra: HostOptions['env'] = {}): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {
    // Without a bus of its own the host must not start one on the test's display (libdbus would launch a
    // session bus through dbus-launch and leave it running): the "disabled:" address means no session bus.
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    ...process.env,
    ...extra,
    QT_QPA_PLATFORM: display ? 'xcb' : 'offscreen',
    ...(display ? { DISPLAY: display } : {}),
    // Tests run as root; the product itself never turns the sandbox off.
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu',
  };
  for (const [name, value] of Object.entries(extra)) if (value === undefined) delete env[name];
  if (debugPort) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${debugPort}`;
  else delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  return env;
}

async function waitForDebugger(port: number, child: ChildProcess, timeoutMs: number): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`ovix-im exited with ${child.exitCode} before it could be attached`);
    try {
      const answer = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (answer.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('ovix-im did not open its debugging port');
}

async function labelOf(page: Page): Promise<string | null> {
  try {
    return await page.evaluate(() => (window as any).__OVIX_BRIDGE__?.label ?? null);
  } catch {
    return null; // navigating or closed
  }
}

export async function startHost(opts: HostOptions = {}): Promise<RunningHost> {
  const ownProfile = !opts.profileDir;
  const profileDir = opts.profileDir ?? mkdtempSync(join(tmpdir(), 'ovix-host-profile-'));
  const args = ['--profile-dir', profileDir];
  if (opts.apiBase) args.push('--api-base', opts.apiBase);
  if (opts.pushUrl) args.push('--push-url', opts.pushUrl);

  const port = await freePort();
  const child = spawnTied(HOST_BINARY, args, { env: hostEnvironment(port, opts.display, opts.env), stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stdout!.on('data', (d) => (log += d));
  child.stderr!.on('data', (d) => (log += d));
  const ended = new Promise<void>((r) => child.once('exit', () => r()));

  let browser: Browser;
  try {
    await waitForDebugger(port, child, 30_000);
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { noDefaults: true } as any);
  } catch (error) {
    child.kill('SIGKILL');
    throw new Error(`${(error as Error).message}\n--- host output ---\n${log}`);
  }

  const allPages = () => browser.contexts().flatMap((c) => c.pages());

  async function waitForPage(label: string, timeoutMs = 15_000): Promise<Page> {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      for (const page of allPages()) {
        if ((await labelOf(page)) === label) return page;
      }
      await sleep(100);
    }
    throw new Error(`no web view labelled "${label}" (pages: ${allPages().map((p) => p.url()).join(', ')})`);
  }

  async function mainPage(timeoutMs = 30_000): Promise<Page> {
    const deadline = Date.now() + timeoutMs;
    let last = '';
    while (Date.now() < deadline) {
      for (const page of allPages()) {
        if (!(await labelOf(page))) continue;
        const outcome = await invoke(page, 'shell:window_list').catch(() => null);
        const windows = outcome?.ok ? (outcome.value as { label: string; visible: boolean }[]) : [];
        last = JSON.stringify(windows);
        if (windows.length === 1 && windows[0].label.includes('main') && windows[0].visible) {
          return waitForPage(windows[0].label, Math.max(1000, deadline - Date.now()));
        }
      }
      await sleep(200);
    }
    throw new Error('the host did not settle on one main-family window: ' + last);
  }

  return {
    browser,
    mainPage,
    page: (label) => waitForPage(label),
    waitForPage,
    launchSecond: () =>
      new Promise<number>((done, fail) => {
        const second = spawn(HOST_BINARY, args, { env: hostEnvironment(undefined, opts.display, opts.env), stdio: 'ignore' });
        const timer = setTimeout(() => {
          second.kill('SIGKILL');
          fail(new Error('the second ovix-im did not exit'));
        }, 20_000);
        second.once('error', fail);
        second.once('exit', (code) => {
          clearTimeout(timer);
          done(code ?? -1);
        });
      }),
    output: () => log,
    exited: () => child.exitCode !== null || child.signalCode !== null,
    async terminate(limitMs) {
      child.kill('SIGTERM');
      return Promise.race([ended.then(() => true), sleep(limitMs).then(() => false)]);
    },
    async stop() {
      await browser.close().catch(() => {});
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const killed = await Promise.race([ended.then(() => true), sleep(5_000).then(() => false)]);
        if (!killed) {
          child.kill('SIGKILL');
          await ended;
        }
      }
      if (ownProfile) rmSync(profileDir, { recursive: true, force: true });
    },
  };
}
