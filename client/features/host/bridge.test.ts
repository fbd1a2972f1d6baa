import { afterEach, describe, expect, it, vi } from 'vitest';
import { isInDesktopHost, invoke } from './bridge';
import { setTrayFlash } from './commands';

type W = Record<string, unknown>;
const w = window as unknown as W;

afterEach(() => {
  delete w.__OVIX_BRIDGE__;
  delete w.__OVIX_IPC__;
  delete w.__OVIX_DESKTOP__;
});

describe('isInDesktopHost', () => {
  it.each([
    ['nothing injected', {}, false],
    ['the bridge object', { __OVIX_BRIDGE__: { label: 'main' } }, true],
    ['the previous-generation object', { __OVIX_IPC__: {} }, true],
    ['the flag', { __OVIX_DESKTOP__: true }, true],
    ['a flag that is not true', { __OVIX_DESKTOP__: 'yes' }, false],
  ])('%s', (_, globals, expected) => {
    Object.assign(w, globals);
    expect(isInDesktopHost()).toBe(expected);
  });
});

describe('invoke', () => {
  it('rejects instead of throwing in a plain browser', async () => {
    await expect(invoke('get_app_version')).rejects.toThrow(/desktop host/);
  });

  it('passes command names and argument keys through unchanged', async () => {
    const call = vi.fn().mockResolvedValue(null);
    w.__OVIX_BRIDGE__ = { label: 'main', invoke: call };
    await setTrayFlash(true);
    expect(call).toHaveBeenCalledWith('set_tray_flash', { flashing: true });
  });
});
