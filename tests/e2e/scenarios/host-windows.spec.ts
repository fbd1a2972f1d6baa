// Closing the only main-family window hides it; a second launch hands over to the running host, which
// shows the window again and tells every web view "win-show".
import { test, expect } from '@playwright/test';
import { invoke, startHost } from '../support/host';

test('close hides the only main window; a second launch reveals it and sends win-show', async () => {
  const host = await startHost();
  try {
    const page = await host.mainPage();
    const label: string = await page.evaluate(() => (window as any).__OVIX_BRIDGE__.label);

    await page.evaluate(() => {
      (window as any).__e2eEvents = [];
      (window as any).__OVIX_BRIDGE__.listen('win-show', (m: unknown) => (window as any).__e2eEvents.push(m));
    });

    expect(await invoke(page, 'shell:window_close')).toEqual({ ok: true, value: null });
    const afterClose = await invoke(page, 'shell:window_list');
    expect(afterClose).toEqual({ ok: true, value: [expect.objectContaining({ label, visible: false })] });
    expect(host.exited()).toBe(false);

    expect(await host.launchSecond()).toBe(0);
    await expect
      .poll(async () => ((await invoke(page, 'shell:window_list')) as any).value?.[0]?.visible)
      .toBe(true);
    await expect.poll(() => page.evaluate(() => (window as any).__e2eEvents)).toEqual([{ event: 'win-show', payload: null }]);
    expect(host.exited()).toBe(false);
  } finally {
    await host.stop();
  }
});
