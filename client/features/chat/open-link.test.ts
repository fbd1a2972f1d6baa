import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMessageLink } from './open-link';
import { bus } from '@/features/shell/bus';
import { setBrowserRouter } from '@/features/browser/route-port';

afterEach(() => {
  vi.restoreAllMocks();
  setBrowserRouter(null);
  delete (window as { __OVIX_DESKTOP__?: boolean }).__OVIX_DESKTOP__;
  delete (window as { __OVIX_BRIDGE__?: unknown }).__OVIX_BRIDGE__;
});

function fakeRouter(name: string) {
  const push = vi.fn().mockResolvedValue(undefined);
  setBrowserRouter({ currentRoute: { value: { name } }, push } as never);
  return push;
}

describe('openMessageLink', () => {
  it.each([
    ['http://a.cn/x', 'http://a.cn/x'],
    ['https://a.cn', 'https://a.cn'],
    [' a.cn/path ', 'https://a.cn/path'],
    ['mailto:a@b.cn', 'mailto:a@b.cn'],
    ['javascript:alert(1)', null],
    [' data:text/html,x', null],
    ['file:///etc/passwd', null],
    ['/relative', null],
    ['#top', null],
    ['a.cn:8080?q=1', 'https://a.cn:8080?q=1'],
  ])('in a browser, %s opens %s in a new tab', async (url, opened) => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(await openMessageLink(url)).toBe(opened !== null);
    if (opened) expect(open).toHaveBeenCalledWith(opened, '_blank', 'noopener,noreferrer');
    else expect(open).not.toHaveBeenCalled();
  });

  describe('inside the host', () => {
    const invoke = vi.fn().mockResolvedValue(null);
    const enterHost = () => Object.assign(window, { __OVIX_DESKTOP__: true, __OVIX_BRIDGE__: { label: 'main', invoke } });

    it('goes to the browser page with the address and title', async () => {
      enterHost();
      const push = fakeRouter('groupChat');
      expect(await openMessageLink('https://a.cn/x', '标题')).toBe(true);
      expect(push).toHaveBeenCalledWith({ name: 'browser', query: { url: 'https://a.cn/x', title: '标题' } });
      expect(invoke).not.toHaveBeenCalled();
    });

    it('adds a tab to the open browser page instead of navigating', async () => {
      enterHost();
      const push = fakeRouter('browser');
      const heard = vi.fn();
      bus.on('browser-open', heard);
      await openMessageLink('b.cn');
      bus.off('browser-open', heard);
      expect(heard).toHaveBeenCalledWith({ url: 'https://b.cn', title: '' });
      expect(push).not.toHaveBeenCalled();
    });

    it('hands mail addresses to the system opener', async () => {
      enterHost();
      expect(await openMessageLink('mailto:a@b.cn')).toBe(true);
      expect(invoke).toHaveBeenCalledWith('shell:open_url', { url: 'mailto:a@b.cn' });
    });
  });
});
