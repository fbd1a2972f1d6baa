import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent } from 'vue';
import { installBrowser } from './install';

const Blank = defineComponent({ template: '<div />' });

function hostWithViews(labels: string[], ownLabel = 'main', listDelayMs = 0) {
  const views = new Set(labels);
  const invoke = vi.fn(async (name: string, args?: { label?: string }) => {
    if (listDelayMs && name === 'shell:webview_list') await new Promise((r) => setTimeout(r, listDelayMs));
    if (name === 'shell:webview_list') return [...views].map((label) => ({ label, windowLabel: 'main' }));
    if (name === 'shell:webview_close') views.delete(args!.label!);
    if (name === 'close_browser_webviews') for (const v of [...views]) if (v.startsWith('browser_page_')) views.delete(v);
    return null;
  });
  Object.assign(window, { __OVIX_BRIDGE__: { label: ownLabel, invoke } });
  return { views, invoke };
}

async function routerAt(path: string) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/chat', '/micro', '/browser'].map((p) => ({ path: p, name: p.slice(1), component: Blank })),
  });
  installBrowser(router);
  await router.push(path);
  return router;
}

afterEach(() => {
  vi.useRealTimers();
  delete (window as { __OVIX_BRIDGE__?: unknown }).__OVIX_BRIDGE__;
});

describe('browser safety nets inside the host', () => {
  it('leaving the browser page removes its views, and only those', async () => {
    const host = hostWithViews(['main', 'browser_page_t1', 'browser_page_t2']);
    const router = await routerAt('/browser');
    await router.push('/chat');
    await vi.waitFor(() => expect([...host.views]).toEqual(['main']));
    expect(host.invoke).toHaveBeenCalledWith('close_browser_webviews', undefined);
  });

  it("another window's navigation leaves the main window's views alone", async () => {
    vi.useFakeTimers();
    const host = hostWithViews(['main', 'browser_page_t1'], 'about');
    const router = await routerAt('/micro');
    await router.push('/chat');
    await vi.advanceTimersByTimeAsync(1000);
    expect([...host.views]).toEqual(['main', 'browser_page_t1']);
  });

  it('a late pass leaves alone the views of a browser page opened right after', async () => {
    vi.useFakeTimers();
    const host = hostWithViews(['main']);
    const router = await routerAt('/micro');
    await router.push('/chat');
    await router.push('/browser');
    host.views.add('browser_page_t3');
    await vi.advanceTimersByTimeAsync(1000);
    expect([...host.views]).toEqual(['main', 'browser_page_t3']);
  });

  it('a slow host leaves alone the views of a browser page opened while it was listing', async () => {
    vi.useFakeTimers();
    const host = hostWithViews(['main'], 'main', 100);
    const router = await routerAt('/micro');
    await router.push('/chat');
    await router.push('/browser');
    host.views.add('browser_page_t4');
    await vi.advanceTimersByTimeAsync(2000);
    expect([...host.views]).toEqual(['main', 'browser_page_t4']);
  });
});
