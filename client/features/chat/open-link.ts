// Opens a link a user clicked in a message. Only http(s) and mailto targets are opened; inside the desktop host
// the system's handler opens them (the in-app browser takes this over once it exists), in a plain browser a new
// tab without access back to this page.
import { isInDesktopHost } from '@/features/host/bridge';
import { openUrl } from '@/features/host/shell';

const OPENABLE = /^(?:https?:|mailto:)/i;

export async function openMessageLink(url: string): Promise<boolean> {
  const target = String(url ?? '').trim();
  if (!OPENABLE.test(target)) return false;
  if (isInDesktopHost()) {
    try {
      await openUrl(target);
      return true;
    } catch (err) {
      console.warn('打开链接失败', err);
      return false;
    }
  }
  window.open(target, '_blank', 'noopener,noreferrer');
  return true;
}
