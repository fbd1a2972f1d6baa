// The update check of the desktop client: silently a little after the main window appears, and on demand from
// the tray's "检查更新". `promptUpdateCheck` is also what the settings page's "检查新版本" calls.
import { currentLabel, isInDesktopHost, listen, windows } from '@/features/host';
import { Storage } from '@/features/shell/storage';
import type { UpdateCheckResult } from '@/features/host/commands';
import { STARTUP_CHECK_KEY } from './update-flow';

/** Checks and presents the result; null outside the host or on failure. */
export async function promptUpdateCheck(options: { silent?: boolean } = {}): Promise<UpdateCheckResult | null> {
  const { promptUpdateCheck: prompt } = await import('./prompt');
  return prompt(options);
}

const STARTUP_DELAY_MS = 2500;
const STARTUP_GUARD_MS = 30_000;

/** Whether the start-up check is due, and if so marks it done. */
export function claimStartupCheck(now: number): boolean {
  const last = Number(Storage.get(STARTUP_CHECK_KEY));
  if (Number.isFinite(last) && last > 0 && now - last < STARTUP_GUARD_MS) return false;
  Storage.set(STARTUP_CHECK_KEY, String(now));
  return true;
}

/** Called once at start-up; does nothing outside the host or in a window that is not of the main family. */
export function installUpdates(): void {
  if (!isInDesktopHost() || !(currentLabel() ?? '').includes('main')) return;
  listen('tray-check-update', () => void promptUpdateCheck());
  setTimeout(async () => {
    const visible = await windows
      .current()
      .then((w) => w.visible)
      .catch(() => false);
    if (visible && claimStartupCheck(Date.now())) void promptUpdateCheck({ silent: true });
  }, STARTUP_DELAY_MS);
}
