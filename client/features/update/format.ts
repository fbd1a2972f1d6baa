// Texts of the update dialogs.

export function escapeHtml(text: string): string {
  return String(text ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

/** Release notes as HTML: plain text escaped, line breaks kept. */
export function formatNotes(notes: string): string {
  return escapeHtml(notes).replace(/\r\n|\r|\n/g, '<br/>');
}

export function formatBytes(bytes: number): string {
  const n = Math.max(0, Number(bytes) || 0);
  if (n < 1024) return `${n} B`;
  if (n < 1024 ** 2) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(2)} GB`;
}

/** The file name proposed for the installer: the URL's last path segment, else one made from the version. */
export function artifactName(url: string, latestVersion: string): string {
  const fallback = `ovix-${latestVersion}-update`;
  try {
    const segment = new URL(url).pathname.split('/').filter(Boolean).pop();
    return segment ? decodeURIComponent(segment) : fallback;
  } catch {
    return fallback;
  }
}

export interface DownloadProgress {
  downloaded: number;
  total: number;
  percent: number;
}

interface ProgressView {
  /** Bar width in percent; null while the total is unknown (the track looks indeterminate). */
  percent: number | null;
  percentText: string;
  sizeText: string;
}

export function progressView(p: DownloadProgress): ProgressView {
  const downloaded = Number(p.downloaded) || 0;
  const total = Number(p.total) || 0;
  if (total > 0) {
    const percent = Math.min(100, Math.max(0, Math.round((downloaded * 100) / total)));
    return { percent, percentText: `${percent}%`, sizeText: `${formatBytes(downloaded)} / ${formatBytes(total)}` };
  }
  return { percent: null, percentText: '', sizeText: `已下载 ${formatBytes(downloaded)}` };
}
