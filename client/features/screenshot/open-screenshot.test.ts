import { describe, expect, it, vi } from 'vitest';
import { openScreenshot, SCREENSHOT_WINDOW, type OpenScreenshotPorts } from './open-screenshot';
import { dataUrlToFile } from './receive-screenshot';

function ports(overrides: Partial<OpenScreenshotPorts> = {}) {
  const log: string[] = [];
  const p: OpenScreenshotPorts = {
    windowLabels: vi.fn(async () => ['main', SCREENSHOT_WINDOW]),
    closeWindow: vi.fn(async (label: string) => void log.push('close ' + label)),
    capture: vi.fn(async () => void log.push('capture')),
    monitor: vi.fn(async () => ({ x: 3840, y: 0, width: 3840, height: 2160, scaleFactor: 2 })),
    screenSize: () => ({ width: 1280, height: 800 }),
    createWindow: vi.fn(async () => void log.push('create')),
    requester: () => 'main',
    showError: vi.fn(),
    ...overrides,
  };
  return { p, log };
}

describe('openScreenshot', () => {
  it('closes an open editor, captures, then opens a hidden editor over the monitor of the asking window', async () => {
    const { p, log } = ports();
    await openScreenshot(p);
    expect(log).toEqual(['close ' + SCREENSHOT_WINDOW, 'capture', 'create']);
    expect(p.createWindow).toHaveBeenCalledWith(
      expect.objectContaining({
        label: SCREENSHOT_WINDOW,
        url: '/screenshot?target=main',
        x: 1920,
        y: 0,
        width: 1920,
        height: 1080,
        decorations: false,
        alwaysOnTop: true,
        resizable: false,
        skipTaskbar: true,
        visible: false,
      }),
    );
  });

  it('falls back to the whole screen at 0,0 when the monitor cannot be read', async () => {
    const { p } = ports({ monitor: () => Promise.reject(new Error('no monitor')) });
    await openScreenshot(p);
    expect(p.createWindow).toHaveBeenCalledWith(expect.objectContaining({ x: 0, y: 0, width: 1280, height: 800 }));
  });

  it.each([
    ['the capture fails', { capture: () => Promise.reject('截屏失败：x') }, '截图失败，请稍后重试'],
    ['the window cannot be created', { createWindow: () => Promise.reject('no') }, '截图窗口打开失败'],
  ])('shows one toast when %s', async (_, override, text) => {
    const { p } = ports(override);
    await openScreenshot(p);
    expect(p.showError).toHaveBeenCalledWith(text);
    expect(p.showError).toHaveBeenCalledTimes(1);
  });

  it('ignores a request while one is on its way', async () => {
    let release!: () => void;
    const { p } = ports({ capture: () => new Promise<void>((r) => (release = r)) });
    const first = openScreenshot(p);
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    await openScreenshot(p);
    release();
    await first;
    expect(p.createWindow).toHaveBeenCalledTimes(1);
  });
});

describe('dataUrlToFile', () => {
  it('names the file after its media type and keeps the bytes', async () => {
    const file = dataUrlToFile('data:image/png;base64,' + btoa('\x89PNG'));
    expect(file.name).toBe('screenshot.png');
    expect(file.type).toBe('image/png');
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(new Uint8Array([0x89, 0x50, 0x4e, 0x47]));
  });

  it.each(['not a url', 'data:,plain', 'data:image/png;base64,@@@'])('refuses %j', (url) => {
    expect(() => dataUrlToFile(url)).toThrow();
  });
});
