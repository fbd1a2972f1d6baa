// A screenshot in the host under a real X display: the capture is taken before the editor exists, the editor
// covers the screen, a selection is drawn on it, its text is read by the recognition tool, and Enter hands the
// cropped picture to the window that asked for it.
import { test, expect, type Page } from '@playwright/test';
import { invoke, startHost, type RunningHost } from '../support/host';
import { startXvfb, type Xvfb } from '../support/xvfb';

let xvfb: Xvfb;
let host: RunningHost;

test.beforeAll(async () => {
  xvfb = await startXvfb();
  host = await startHost({ display: xvfb.display });
});

test.afterAll(async () => {
  await host?.stop();
  xvfb?.stop();
});

/** Covers the asking window with large black words on white and answers where they are on the screen. */
async function showWords(page: Page, words: string) {
  return page.evaluate(async (words) => {
    const sheet = document.createElement('div');
    sheet.style.cssText = 'position:fixed;inset:0;z-index:99999;background:#fff;display:flex;align-items:center;justify-content:center';
    const line = document.createElement('span');
    line.textContent = words;
    line.style.cssText = 'font:600 34px "WenQuanYi Zen Hei",sans-serif;color:#000;white-space:nowrap';
    sheet.appendChild(line);
    document.body.appendChild(sheet);
    const box = line.getBoundingClientRect();
    // The capture must find the words on the screen, not the frame before them.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await new Promise((r) => setTimeout(r, 300));
    // Without a window manager the window's frame is its content: screen = window position + page position.
    return { x: window.screenX + box.left - 16, y: window.screenY + box.top - 12, w: box.width + 32, h: box.height + 24 };
  }, words);
}

/** A key that closes the editor: the page may be gone before the key is released. */
const pressClosing = (editor: Page, key: string) => editor.keyboard.press(key).catch(() => undefined);

async function openEditor(asking: Page, label: string) {
  expect(await invoke(asking, 'shell:window_monitor')).toEqual({
    ok: true,
    value: { x: 0, y: 0, width: 1280, height: 800, scaleFactor: 1 },
  });
  expect(await invoke(asking, 'capture_screen')).toEqual({ ok: true, value: { width: 1280, height: 800 } });
  const created = await invoke(asking, 'shell:window_create', {
    options: {
      label: 'ovix_screenshot',
      url: '/screenshot?target=' + encodeURIComponent(label),
      x: 0,
      y: 0,
      width: 1280,
      height: 800,
      decorations: false,
      alwaysOnTop: true,
      resizable: false,
      skipTaskbar: true,
      visible: false,
    },
  });
  expect(created).toEqual({ ok: true, value: null });
  const editor = await host.waitForPage('ovix_screenshot');
  await expect
    .poll(async () => ((await invoke(editor, 'shell:window_list')) as any).value.find((w: any) => w.label === 'ovix_screenshot')?.visible)
    .toBe(true);
  return editor;
}

test('select, read the text, and hand the picture back with Enter', async () => {
  const asking = await host.mainPage();
  const label: string = await asking.evaluate(() => (window as any).__OVIX_BRIDGE__.label);
  expect(await invoke(asking, 'take_screenshot')).toEqual({ ok: false, error: '没有可用的截图' });

  const words = await showWords(asking, 'Screenshot 截图 2026');
  await asking.evaluate(() => {
    (window as any).__captured = [];
    (window as any).__OVIX_BRIDGE__.listen('screenshot-captured', (e: any) => (window as any).__captured.push(e.payload));
  });

  const editor = await openEditor(asking, label);
  await expect(editor.getByTestId('screenshot-toolbar')).toHaveCount(0);

  // A press without movement leaves no selection.
  await editor.mouse.click(words.x, words.y);
  await expect(editor.getByTestId('screenshot-selection')).toHaveCount(0);

  await editor.mouse.move(words.x, words.y);
  await editor.mouse.down();
  await editor.mouse.move(words.x + words.w / 2, words.y + words.h / 2, { steps: 4 });
  await editor.mouse.move(words.x + words.w, words.y + words.h, { steps: 4 });
  await editor.mouse.up();
  await expect(editor.getByTestId('screenshot-toolbar')).toBeVisible();

  await editor.getByTitle('提取文字').click();
  const panel = editor.getByTestId('ocr-panel');
  await expect(panel.locator('textarea')).toHaveValue(/screenshot/i, { timeout: 30_000 });
  const text = await panel.locator('textarea').inputValue();
  expect(text).toContain('截图');
  expect(text).toContain('2026');
  // Esc with the panel open closes only the panel.
  await editor.keyboard.press('Escape');
  await expect(panel).toHaveCount(0);
  await expect(editor.getByTestId('screenshot-toolbar')).toBeVisible();

  // A rectangle, then Enter.
  await editor.getByTitle('矩形').click();
  await editor.mouse.move(words.x + 20, words.y + 20);
  await editor.mouse.down();
  await editor.mouse.move(words.x + 60, words.y + 40, { steps: 3 });
  await editor.mouse.up();
  await expect(editor.getByTitle('撤销')).toBeEnabled();
  await pressClosing(editor, 'Enter');

  await expect.poll(() => asking.evaluate(() => (window as any).__captured.length)).toBe(1);
  const handed = await asking.evaluate(async (at) => {
    const image = new Image();
    image.src = (window as any).__captured[0].dataUrl;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const ctx = canvas.getContext('2d')!;
    ctx.drawImage(image, 0, 0);
    const pixel = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
    return { w: image.naturalWidth, h: image.naturalHeight, edge: pixel(at.x, at.y) };
  }, { x: 20, y: 30 });
  expect(Math.abs(handed.w - words.w)).toBeLessThanOrEqual(1);
  expect(Math.abs(handed.h - words.h)).toBeLessThanOrEqual(1);
  // The rectangle (20 px in from the selection's corner, 3 px wide) is part of the picture, in the mark colour.
  expect(handed.edge).toEqual([0xf5, 0x22, 0x2d]);
  await expect
    .poll(async () => ((await invoke(asking, 'shell:window_list')) as any).value.map((w: any) => w.label))
    .not.toContain('ovix_screenshot');
});

test('Esc cancels the editor and sends nothing', async () => {
  const asking = await host.mainPage();
  const label: string = await asking.evaluate(() => (window as any).__OVIX_BRIDGE__.label);
  await asking.evaluate(() => ((window as any).__captured = []));
  const editor = await openEditor(asking, label);
  await editor.keyboard.press('Enter'); // nothing selected: nothing happens
  await pressClosing(editor, 'Escape');
  await expect
    .poll(async () => ((await invoke(asking, 'shell:window_list')) as any).value.map((w: any) => w.label))
    .not.toContain('ovix_screenshot');
  expect(await asking.evaluate(() => (window as any).__captured)).toEqual([]);
});
