// The bridge in the host's own pages: commands, argument and name errors, events, and the embedded
// client served under the private origin.
import { test, expect } from '@playwright/test';
import { invoke, startHost, type RunningHost } from '../support/host';

let host: RunningHost;

test.beforeAll(async () => {
  host = await startHost({ apiBase: 'http://127.0.0.1:9', pushUrl: 'ws://127.0.0.1:9' });
});
test.afterAll(async () => {
  await host?.stop();
});

const appPage = () => host.mainPage();

test('the page gets the version and the run-time site configuration', async () => {
  const page = await appPage();
  expect(await invoke(page, 'get_app_version')).toEqual({ ok: true, value: '3.2.0' });
  expect(await page.evaluate(() => (window as any).__OVIX_DESKTOP__)).toBe(true);
  expect(await page.evaluate(() => (window as any).__OVIX_CONFIG__)).toEqual({
    apiBase: 'http://127.0.0.1:9',
    pushUrl: 'ws://127.0.0.1:9',
  });
});

test('unknown commands and bad arguments are rejected', async () => {
  const page = await appPage();
  expect(await invoke(page, 'get_app_versoin')).toEqual({ ok: false, error: '未知命令：get_app_versoin' });
  for (const args of [{}, { flashing: 'true' }, { flashing: 1 }, [true]]) {
    const outcome = await invoke(page, 'set_tray_flash', args);
    expect(outcome.ok, JSON.stringify(args)).toBe(false);
    expect((outcome as { error: string }).error).toContain('参数错误');
  }
  expect(await invoke(page, 'set_tray_flash', { flashing: false })).toEqual({ ok: true, value: null });
  const opened = await invoke(page, 'shell:open_url', { url: 'file:///etc/passwd' });
  expect(opened.ok).toBe(false);
});

test('events reach listeners with { event, payload }, and once listeners only once', async () => {
  const page = await appPage();
  const received = await page.evaluate(async () => {
    const bridge = (window as any).__OVIX_BRIDGE__;
    const seen: unknown[] = [];
    const unlisten = bridge.listen('e2e-ping', (message: unknown) => seen.push(message));
    bridge.once('e2e-ping', (message: any) => seen.push('once:' + message.payload.n));
    bridge.emit('e2e-ping', { n: 1 });
    bridge.emitTo(bridge.label, 'e2e-ping', { n: 2 });
    await new Promise((r) => setTimeout(r, 300));
    unlisten();
    bridge.emit('e2e-ping', { n: 3 });
    await new Promise((r) => setTimeout(r, 200));
    return seen;
  });
  expect(received).toEqual([
    { event: 'e2e-ping', payload: { n: 1 } },
    'once:1',
    { event: 'e2e-ping', payload: { n: 2 } },
  ]);
});

test('"/login" is answered with index.html, assets with their own type', async () => {
  const page = await appPage();
  const answers = await page.evaluate(async () => {
    // fetch() of the private scheme does not work in this engine; XHR does.
    const get = (path: string) =>
      new Promise<{ status: number; type: string | null; body: string }>((done, fail) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', path);
        xhr.onload = () => done({ status: xhr.status, type: xhr.getResponseHeader('content-type'), body: xhr.responseText });
        xhr.onerror = () => fail(new Error('xhr failed for ' + path));
        xhr.send();
      });
    const script = document.querySelector('script[src]')?.getAttribute('src') ?? '';
    return { index: await get('/index.html'), login: await get('/login'), script: await get(script), scriptPath: script };
  });
  expect(answers.index.body).toContain('<html');
  expect(answers.login.body).toBe(answers.index.body);
  expect(answers.login.type).toContain('text/html');
  expect(answers.scriptPath).toMatch(/\.js$/);
  expect(answers.script.type).toContain('javascript');
});

test('absurd sizes and positions are brought within the screen, and the host keeps answering', async () => {
  const page = await appPage();
  const windowLabel: string = await page.evaluate(() => (window as any).__OVIX_BRIDGE__.label);
  const screenSize = await page.evaluate(() => [screen.width, screen.height]);
  const ok = { ok: true, value: null };
  expect(
    await invoke(page, 'shell:webview_create', { windowLabel, label: 'huge_view_e2e', url: '/about', x: 100000, y: -100000, width: 100000, height: 32767 }),
  ).toEqual(ok);
  expect(await invoke(page, 'shell:webview_set_size', { label: 'huge_view_e2e', width: 40000, height: 40000 })).toEqual(ok);
  expect(await invoke(page, 'shell:webview_set_position', { label: 'huge_view_e2e', x: 1e300, y: -1e300 })).toEqual(ok);
  expect(
    await invoke(page, 'shell:window_create', {
      options: { label: 'huge_window_e2e', url: '/about', width: 32767, height: 100000, minWidth: 100000, x: 100000, y: 100000, visible: true },
    }),
  ).toEqual(ok);

  for (const label of ['huge_view_e2e', 'huge_window_e2e']) {
    const view = await host.waitForPage(label);
    const size = await view.evaluate(() => [innerWidth, innerHeight]);
    expect(size[0], label).toBeLessThanOrEqual(screenSize[0]);
    expect(size[1], label).toBeLessThanOrEqual(screenSize[1]);
  }
  expect(await invoke(page, 'get_app_version')).toEqual({ ok: true, value: '3.2.0' });
  expect(await invoke(page, 'shell:webview_close', { label: 'huge_view_e2e' })).toEqual(ok);
  expect(await invoke(page, 'shell:window_close', { label: 'huge_window_e2e' })).toEqual(ok);
});
