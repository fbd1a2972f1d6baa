// Opens, replaces and retires the application's windows from inside the client. Every web view gets the
// "win-create" broadcast; only the web view that asked runs the steps, so a request is carried out exactly once.
import type { WindowOptions, WindowState } from '@/features/host/shell';

const windowConfig = {
  label: null as string | null,
  title: '',
  url: '',
  width: 900,
  height: 640,
  minWidth: null as number | null,
  minHeight: null as number | null,
  x: null as number | null,
  y: null as number | null,
  center: true,
  resizable: true,
  maximized: false,
  decorations: false,
  alwaysOnTop: false,
  dragDropEnabled: false,
  visible: false,
};

export type WinRequest = Partial<Omit<typeof windowConfig, 'label'>> & { label: string };

/** The part of the host's window service the manager needs; tests hand in a fake. */
export interface WindowShell {
  list(): Promise<WindowState[]>;
  create(options: WindowOptions): Promise<unknown>;
  show(label: string): Promise<unknown>;
  hide(label: string): Promise<unknown>;
  close(label: string): Promise<unknown>;
  unminimize(label: string): Promise<unknown>;
  focus(label: string): Promise<unknown>;
}

export const isMainFamily = (label: string | null | undefined) => Boolean(label && label.includes('main'));

const FALLBACK_DELAY_MS = 600;
const FALLBACK_RETRY_MS = 300;
const FALLBACK_ATTEMPTS = 6;

const ignore = () => undefined;

export class Windows {
  /** The main-family window being replaced by the one being created, or null. */
  mainWin: string | null = null;

  constructor(private readonly shell: WindowShell) {}

  async getAllWin(): Promise<WindowState[]> {
    return this.shell.list();
  }

  async getWin(label: string): Promise<WindowState | undefined> {
    return (await this.getAllWin()).find((w) => w.label === label);
  }

  async createWin(request: WinRequest): Promise<void> {
    const options = { ...windowConfig, ...request };
    const label = options.label;
    const all = await this.getAllWin();
    const existing = all.find((w) => w.label === label);
    if (existing) {
      if (!isMainFamily(label)) {
        // An auxiliary window is opened only once: bring it back instead.
        await this.shell.unminimize(label).catch(ignore);
        await this.shell.focus(label).catch(ignore);
        return;
      }
      await this.shell.close(label).catch(ignore);
    }
    if (isMainFamily(label)) {
      this.mainWin = all.find((w) => isMainFamily(w.label) && w.label !== label)?.label ?? null;
    }

    const fallback = this.scheduleFallback(label);
    try {
      await this.shell.create(toShellOptions(options));
      await this.shell.show(label).catch(ignore);
      await this.retireMainWin();
    } catch (e) {
      console.error('窗口创建失败', e);
    }
    return fallback;
  }

  private async retireMainWin(): Promise<void> {
    const old = this.mainWin;
    if (!old) return;
    this.mainWin = null;
    await this.shell.hide(old).catch(ignore);
    await this.shell.close(old).catch(ignore);
  }

  /** Shows the new window and retires the old one even when the creation signal never came. */
  private scheduleFallback(label: string): Promise<void> {
    return new Promise((resolve) => {
      let attempts = 0;
      const attempt = async () => {
        attempts += 1;
        try {
          const win = await this.getWin(label);
          if (win && !win.visible) await this.shell.show(label);
          const old = this.mainWin;
          if (old) {
            await this.shell.hide(old);
            await this.shell.close(old);
            this.mainWin = null;
          }
          resolve();
        } catch {
          if (attempts < FALLBACK_ATTEMPTS) setTimeout(attempt, FALLBACK_RETRY_MS);
          else resolve();
        }
      };
      setTimeout(attempt, FALLBACK_DELAY_MS);
    });
  }
}

function toShellOptions(o: typeof windowConfig & { label: string }): WindowOptions {
  const out: WindowOptions = {
    label: o.label,
    title: o.title,
    url: o.url,
    width: o.width,
    height: o.height,
    center: o.center,
    resizable: o.resizable,
    maximized: o.maximized && o.resizable,
    decorations: o.decorations,
    alwaysOnTop: o.alwaysOnTop,
    visible: o.visible,
  };
  for (const key of ['minWidth', 'minHeight', 'x', 'y'] as const) {
    if (o[key] !== null) out[key] = o[key];
  }
  return out;
}
