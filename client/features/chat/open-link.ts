// Opens a link a user clicked in a message. Web addresses open in the in-app browser inside the desktop host and
// in a new tab without access back to this page in a plain browser (most sites refuse to be framed there); mail
// addresses go to the system's handler. Anything else (javascript:, data:, file:, relative paths) is not opened.
import { isInDesktopHost } from '@/features/host/bridge';
import { normalizeUrl, openExternalUrl, openInternalBrowser } from '@/features/browser/open';

const WEB = /^https?:\/\//i;
// "a.cn" or "www.a.cn:8080/x": a host name with a dot, no scheme.
const BARE_HOST = /^[a-z0-9-]+(?:\.[a-z0-9-]+)+(?::\d+)?(?:[/?#]|$)/i;

export async function openMessageLink(url: string, title = ''): Promise<boolean> {
  const text = String(url ?? '').trim();
  if (/^mailto:/i.test(text)) return openExternalUrl(text);
  // An address written without a scheme ("a.cn/x") is a web address.
  const target = WEB.test(text) ? text : BARE_HOST.test(text) ? normalizeUrl(text) : '';
  if (!target) return false;
  if (isInDesktopHost()) return openInternalBrowser(target, title);
  window.open(target, '_blank', 'noopener,noreferrer');
  return true;
}
