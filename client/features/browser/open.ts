// Where links go: `openInternalBrowser` shows them in the tabbed page of the main window, `openExternalUrl` hands
// them to the system's browser.
import { bus } from '@/features/shell/bus';
import { inAuxiliaryWindow, isInDesktopHost } from '@/features/host/bridge';
import { openUrl } from '@/features/host/shell';
import { navigateTo, currentRouteName } from './route-port';

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;

/** Trims; a text without a scheme gets "https://" in front; empty stays empty. */
export function normalizeUrl(url: string): string {
  const text = String(url ?? '').trim();
  if (!text) return '';
  return SCHEME.test(text) ? text : 'https://' + text;
}

/** The host of an address, or "" when it has none. */
export function hostOf(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return '';
  }
}

export function tabTitle(url: string, title?: string): string {
  return String(title ?? '').trim() || hostOf(url) || '新标签页';
}

export function openInternalBrowser(url: string, title = ''): boolean {
  const target = normalizeUrl(url);
  if (!target) return false;
  // A window beside the main one (the moments) has no browser page: its links open the link preview window.
  if (inAuxiliaryWindow()) {
    void import('@/features/windows/helpers').then((w) => w.openLinkWin(target));
    return true;
  }
  if (currentRouteName() === 'browser') bus.emit('browser-open', { url: target, title });
  else void navigateTo({ name: 'browser', query: { url: target, title } });
  return true;
}

export async function openExternalUrl(url: string): Promise<boolean> {
  const text = String(url ?? '').trim();
  if (!text) return false;
  const target = SCHEME.test(text) || /^(?:mailto|tel):/i.test(text) ? text : 'https://' + text;
  if (isInDesktopHost()) {
    try {
      await openUrl(target);
      return true;
    } catch (err) {
      console.error('[openExternalUrl]', err);
    }
  }
  window.open(target, '_blank', 'noopener,noreferrer');
  return true;
}
