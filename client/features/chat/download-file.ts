// Saving a file message's file. In a browser the card's link does it (the server names the file). Inside the
// desktop host a link to another origin is a navigation, which the host hands to the system instead of saving
// it, so there the file is fetched and saved from a page-local address under its name.
import { isInDesktopHost } from '@/features/host/bridge';

export const DOWNLOAD_FAILED_TEXT = '文件下载失败';

/** Answers true when it took the click over (inside the host); a failed download rejects. */
export async function saveFileInHost(url: string, name: string): Promise<boolean> {
  if (!isInDesktopHost() || !url) return false;
  const answer = await fetch(url);
  if (!answer.ok) throw new Error(`${answer.status}`);
  const local = URL.createObjectURL(await answer.blob());
  try {
    const link = Object.assign(document.createElement('a'), { href: local, download: name || 'file' });
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    // The engine has taken the download over once the click has been handled.
    setTimeout(() => URL.revokeObjectURL(local), 60_000);
  }
  return true;
}
