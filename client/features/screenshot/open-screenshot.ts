// "截图发送": the host captures the screen first, then the editor window opens over the monitor of the window
// that asked, hidden until the capture is drawn in it.
import { captureScreen, currentLabel, isInDesktopHost, windows, type Monitor, type WindowOptions } from '@/features/host';

export const SCREENSHOT_WINDOW = 'ovix_screenshot';
const WINDOW_FAILED_TEXT = '截图窗口打开失败';
const SCREENSHOT_FAILED_TEXT = '截图失败，请稍后重试';


export interface OpenScreenshotPorts {
  windowLabels(): Promise<string[]>;
  closeWindow(label: string): Promise<unknown>;
  capture(): Promise<unknown>;
  /** The monitor holding the asking window, in physical pixels; rejects when it cannot be read. */
  monitor(): Promise<Monitor>;
  screenSize(): { width: number; height: number };
  createWindow(options: WindowOptions): Promise<unknown>;
  requester(): string;
  showError(text: string): void;
}

function screenshotWindowUrl(target: string): string {
  return '/screenshot?target=' + encodeURIComponent(target);
}

async function editorPlace(ports: OpenScreenshotPorts) {
  try {
    const m = await ports.monitor();
    return { x: m.x / m.scaleFactor, y: m.y / m.scaleFactor, width: m.width / m.scaleFactor, height: m.height / m.scaleFactor };
  } catch (e) {
    console.warn('读取显示器信息失败', e);
    const { width, height } = ports.screenSize();
    return { x: 0, y: 0, width, height };
  }
}

let busy = false;

/** Opens the editor; a request made while one is still on its way is ignored. */
export async function openScreenshot(ports: OpenScreenshotPorts = hostPorts()): Promise<void> {
  if (busy) return;
  busy = true;
  try {
    if ((await ports.windowLabels()).includes(SCREENSHOT_WINDOW)) {
      await ports.closeWindow(SCREENSHOT_WINDOW).catch(() => undefined);
    }
    await ports.capture();
    const place = await editorPlace(ports);
    try {
      await ports.createWindow({
        label: SCREENSHOT_WINDOW,
        title: '截图',
        url: screenshotWindowUrl(ports.requester()),
        ...place,
        decorations: false,
        alwaysOnTop: true,
        resizable: false,
        maximized: false,
        center: false,
        skipTaskbar: true,
        visible: false,
        focus: true,
      });
    } catch (e) {
      console.warn(WINDOW_FAILED_TEXT, e);
      ports.showError(WINDOW_FAILED_TEXT);
    }
  } catch (e) {
    console.warn(SCREENSHOT_FAILED_TEXT, e);
    ports.showError(SCREENSHOT_FAILED_TEXT);
  } finally {
    busy = false;
  }
}

function hostPorts(): OpenScreenshotPorts {
  return {
    windowLabels: async () => (await windows.list()).map((w) => w.label),
    closeWindow: (label) => windows.close(label),
    capture: captureScreen,
    monitor: () => windows.monitor(),
    screenSize: () => ({ width: window.screen.width, height: window.screen.height }),
    createWindow: (options) => windows.create(options),
    requester: () => currentLabel() ?? 'main',
    showError: (text) => void import('element-plus').then(({ ElMessage }) => ElMessage.error(text)),
  };
}

export const canTakeScreenshots = isInDesktopHost;
