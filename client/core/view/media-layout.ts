// Sizes and labels of media bubbles: picture fit, voice bar width, thumbnail size, file size and file icon.

export interface Size {
  width: number;
  height: number;
}

function fitLongerSide(width: number, height: number, limit: number, round: (n: number) => number): Size {
  const w = Math.max(0, Number(width) || 0);
  const h = Math.max(0, Number(height) || 0);
  if (w < limit && h < limit) return { width: w, height: h };
  const scale = limit / Math.max(w, h);
  return w >= h ? { width: limit, height: round(h * scale) } : { width: round(w * scale), height: limit };
}

/** A picture or video cover in a bubble: both sides below 200 keep their size, else the longer side becomes 200. */
export function fitPicture(width: number, height: number): Size {
  return fitLongerSide(width, height, 200, Math.round);
}

/** The thumbnail made before upload: both sides below 480 keep their size, else the longer side becomes 480. */
export function scaleImage(width: number, height: number): Size {
  return fitLongerSide(width, height, 480, Math.floor);
}

/** Width in pixels of a voice clip's bar for its length in seconds. */
export function voiceWidth(seconds: number): number {
  const length = Math.max(0, Number(seconds) || 0);
  if (length <= 1) return 38;
  const width = length < 20 ? 38 + (length / 10) * 36 : 106.39 + (length / 10) * 18.935;
  return Math.round(width * 100) / 100;
}

/** File size as shown on a file bubble: bytes below 1024, then KB, MB, GB with two decimals. */
export function fileSizeLabel(bytes: number): string {
  const size = Math.max(0, Number(bytes) || 0);
  if (size < 1024) return `${size}B`;
  if (size < 1024 ** 2) return `${(size / 1024).toFixed(2)}KB`;
  if (size < 1024 ** 3) return `${(size / 1024 ** 2).toFixed(2)}MB`;
  return `${(size / 1024 ** 3).toFixed(2)}GB`;
}

const OWN_ICONS = new Set(['png', 'doc', 'docx', 'exe', 'mp3', 'mp4', 'ppt', 'pptx', 'txt', 'xls', 'xlsx', 'gif', 'jpeg', 'jpg', 'pdf']);

/** The icon of a file bubble by the name's extension: the extension itself when it has its own icon, else "file". */
export function fileIcon(name: string | null | undefined): string {
  const dot = (name ?? '').lastIndexOf('.');
  const ext = dot >= 0 ? (name ?? '').slice(dot + 1).toLowerCase() : '';
  return OWN_ICONS.has(ext) ? ext : 'file';
}

/** A link bubble's address line: the URL's scheme followed directly by its host ("https:example.com"). */
export function linkAddressLabel(url: string): string {
  try {
    const u = new URL(url);
    return u.protocol + u.host;
  } catch {
    return '';
  }
}
