import { afterEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { mount } from '@vue/test-utils';
import { usePendingScreenshot } from './pending-screenshot';

type W = Record<string, unknown>;
const w = window as unknown as W;

afterEach(() => {
  delete w.__OVIX_BRIDGE__;
  vi.restoreAllMocks();
});

/** A stand-in bridge that records listeners, so a test can deliver "screenshot-captured" itself. */
function fakeBridge() {
  const handlers = new Map<string, (e: { event: string; payload: unknown }) => void>();
  const unlisten = vi.fn();
  w.__OVIX_BRIDGE__ = {
    label: 'main',
    listen: (event: string, handler: (e: { event: string; payload: unknown }) => void) => {
      handlers.set(event, handler);
      return unlisten;
    },
  };
  return { deliver: (payload: unknown) => handlers.get('screenshot-captured')?.({ event: 'screenshot-captured', payload }), unlisten };
}

function mountComposer(showError = vi.fn()) {
  let api!: ReturnType<typeof usePendingScreenshot>;
  const wrapper = mount(
    defineComponent({
      setup() {
        api = usePendingScreenshot(showError);
        return () => h('div');
      },
    }),
  );
  return { wrapper, api: () => api, showError };
}

describe('the pending screenshot', () => {
  it('takes a received picture, replaces it with the next one and revokes every preview it drops', () => {
    let n = 0;
    const create = vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:${++n}`);
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const bridge = fakeBridge();
    const { wrapper, api } = mountComposer();

    bridge.deliver({ dataUrl: 'data:image/png;base64,' + btoa('one') });
    expect(api().pending.value).toMatchObject({ previewUrl: 'blob:1' });
    expect(api().pending.value?.file.name).toBe('screenshot.png');
    bridge.deliver({ dataUrl: 'data:image/png;base64,' + btoa('two') });
    expect(revoke).toHaveBeenCalledWith('blob:1');
    expect(api().pending.value?.previewUrl).toBe('blob:2');

    const taken = api().take();
    expect(taken?.size).toBe(3);
    expect(api().pending.value).toBeNull();
    expect(revoke).toHaveBeenCalledWith('blob:2');
    expect(api().take()).toBeNull();

    bridge.deliver({ dataUrl: 'data:image/png;base64,' + btoa('three') });
    wrapper.unmount();
    expect(bridge.unlisten).toHaveBeenCalled();
    expect(revoke).toHaveBeenCalledWith('blob:3');
    expect(create).toHaveBeenCalledTimes(3);
  });

  it('says "截图添加失败" for a picture it cannot read and keeps what was pending', () => {
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => 'blob:kept');
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bridge = fakeBridge();
    const { api, showError } = mountComposer();
    bridge.deliver({ dataUrl: 'data:image/png;base64,' + btoa('ok') });
    bridge.deliver({ dataUrl: 'data:image/png;base64,***' });
    expect(showError).toHaveBeenCalledWith('截图添加失败');
    expect(api().pending.value?.previewUrl).toBe('blob:kept');
  });
});
