// A keyring that never answers (a Secret Service that swallows every call): the login page still opens, update
// checks keep answering, overlapping credential calls are each answered with the time-out instead of crashing
// or holding the worker pool, and SIGTERM still ends the host promptly.
import { test, expect } from '@playwright/test';
import { createServer, type Server } from 'node:http';
import { startSessionBus } from '../support/dbus';
import { invoke, startHost } from '../support/host';

function serveManifest(): Promise<{ server: Server; url: string }> {
  return new Promise((done) => {
    const server = createServer((_req, res) => {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ version: '3.3.0', notes: '新版本' }));
    });
    server.listen(0, '127.0.0.1', () => done({ server, url: `http://127.0.0.1:${(server.address() as { port: number }).port}/update.json` }));
  });
}

test('a silent keyring holds up nothing else and SIGTERM still ends the host', async () => {
  test.setTimeout(90_000);
  const bus = await startSessionBus({ silentSecrets: true });
  const manifest = await serveManifest();
  const host = await startHost({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    const page = await host.mainPage();
    // Several keyring calls at once, more than the pool has threads; none is waited for here.
    await page.evaluate(() => {
      const bridge = (window as any).__OVIX_BRIDGE__;
      const calls = [
        ['clear_login_credentials', {}],
        ['clear_login_credentials', {}],
        ['clear_login_credentials', {}],
        ['save_login_credentials', { phone: '13800000001', digest: '0123456789abcdef0123456789abcdef' }],
        ['load_login_credentials', {}],
        ['load_login_credentials', {}],
      ] as const;
      (window as any).__keyringAnswers = Promise.all(
        calls.map(([name, args]) => bridge.invoke(name, args).then((v: unknown) => ({ ok: true, v }), (e: unknown) => ({ ok: false, e: String(e) }))),
      );
    });

    // Meanwhile the update check and the main thread answer as usual.
    for (let i = 0; i < 3; i++) {
      expect(await invoke(page, 'check_for_update', { manifestUrl: manifest.url })).toMatchObject({ ok: true, value: { latest_version: '3.3.0' } });
    }
    expect(await invoke(page, 'get_app_version')).toEqual({ ok: true, value: '3.2.0' });

    // Each keyring call gets its answer: the first one times out, the others are refused at once behind it.
    const answers = (await page.evaluate(() => (window as any).__keyringAnswers)) as { ok: boolean; e?: string }[];
    expect(answers).toHaveLength(6);
    for (const answer of answers) {
      expect(answer.ok).toBe(false);
      expect(answer.e).toContain('系统密钥环没有响应');
    }

    // One more call left pending inside the keyring, then the host is asked to end.
    await page.evaluate(() => void (window as any).__OVIX_BRIDGE__.invoke('load_login_credentials').catch(() => undefined));
    expect(await host.terminate(3000)).toBe(true);
    expect(host.output()).not.toContain('still ending after the time allowed');
  } finally {
    await host.stop();
    manifest.server.close();
    await bus.stop();
  }
});
