import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createMemoryHistory, createRouter } from 'vue-router';
import { defineComponent } from 'vue';
import InternalBrowser from './InternalBrowser.vue';
import { bus } from '@/features/shell/bus';
import { installBrowserRouteTracking } from './route-port';

const invoke = vi.hoisted(() => vi.fn());
vi.mock('@/features/host/bridge', async (original) => ({ ...(await original<object>()), invoke }));
vi.stubGlobal(
  'ResizeObserver',
  class {
    observe() {}
    disconnect() {}
  },
);

const Blank = defineComponent({ template: '<div />' });

async function open(path: string) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { name: 'browser', path: '/browser', component: InternalBrowser },
      { name: 'chat', path: '/chat', component: Blank },
      { name: 'micro', path: '/micro', component: Blank },
    ],
  });
  installBrowserRouteTracking(router);
  await router.push('/chat');
  await router.push(path);
  const App = defineComponent({ template: '<RouterView />' });
  const wrapper = mount(App, { global: { plugins: [router] }, attachTo: document.body });
  await flushPromises();
  return { wrapper, router };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('InternalBrowser in a plain browser', () => {
  it('shows the active tab in an inline frame, adds tabs from links, and sends nothing to a host', async () => {
    const { wrapper, router } = await open('/browser?url=a.cn/x&title=甲');
    expect(wrapper.findAll('[data-test="browser-tab"]').map((t) => t.text())).toEqual(['甲']);
    expect(wrapper.get('[data-test="browser-frame"]').attributes('src')).toBe('https://a.cn/x');
    expect((wrapper.get('[data-test="browser-address"]').element as HTMLInputElement).value).toBe('https://a.cn/x');

    bus.emit('browser-open', { url: 'https://b.cn', title: '' });
    await flushPromises();
    expect(wrapper.findAll('[data-test="browser-tab"]').map((t) => t.text())).toEqual(['甲', 'b.cn']);
    expect(wrapper.get('[data-test="browser-frame"]').attributes('src')).toBe('https://b.cn');

    await wrapper.get('[data-test="browser-add-tab"]').trigger('click');
    await flushPromises();
    expect(wrapper.find('[data-test="browser-frame"]').exists()).toBe(false);
    expect(wrapper.get('[data-test="browser-empty"]').text()).toBe('输入网址后回车，或从会话中打开链接');

    // Closing every tab leaves the page for where it came from.
    for (let i = 0; i < 3; i++) {
      await wrapper.findAll('[data-test="browser-tab-close"]')[0].trigger('click');
      await flushPromises();
    }
    expect(router.currentRoute.value.path).toBe('/chat');
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each(['javascript://%0Aalert(1)', 'JavaScript://x%0Aalert(1)', 'data://x', 'ftp://f.cn'])(
    'never loads %j in the inline frame',
    async (url) => {
      const { wrapper } = await open(`/browser?url=${encodeURIComponent(url)}`);
      expect(wrapper.find('[data-test="browser-frame"]').exists()).toBe(false);
      expect(wrapper.get('[data-test="browser-refused"]').text()).toBe('只能打开 http 或 https 网址');
    },
  );
});
