import { afterEach, describe, expect, it, vi } from 'vitest';
import { openMessageLink } from './open-link';

afterEach(() => {
  vi.restoreAllMocks();
  delete (window as { __OVIX_DESKTOP__?: boolean }).__OVIX_DESKTOP__;
  delete (window as { __OVIX_BRIDGE__?: unknown }).__OVIX_BRIDGE__;
});

describe('openMessageLink', () => {
  it.each([
    ['http://a.cn/x', true],
    ['https://a.cn', true],
    ['mailto:a@b.cn', true],
    ['javascript:alert(1)', false],
    [' data:text/html,x', false],
    ['file:///etc/passwd', false],
    ['/relative', false],
  ])('in a browser, %s opens: %s', async (url, opens) => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    expect(await openMessageLink(url)).toBe(opens);
    expect(open).toHaveBeenCalledTimes(opens ? 1 : 0);
    if (opens) expect(open).toHaveBeenCalledWith(url.trim(), '_blank', 'noopener,noreferrer');
  });

  it('inside the host, hands the link to the system opener', async () => {
    const invoke = vi.fn().mockResolvedValue(null);
    Object.assign(window, { __OVIX_DESKTOP__: true, __OVIX_BRIDGE__: { label: 'main', invoke } });
    const open = vi.spyOn(window, 'open');
    expect(await openMessageLink('https://a.cn')).toBe(true);
    expect(invoke).toHaveBeenCalledWith('shell:open_url', expect.objectContaining({ url: 'https://a.cn' }));
    expect(open).not.toHaveBeenCalled();
  });
});
