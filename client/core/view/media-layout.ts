// Sizes and labels of media bubbles: picture fit, voice bar width, thumbnail size, file size and file icon.
import { Format } from '../protocol/codes';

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

/** Side of a picture or video bubble whose size is missing or unusable. */
const DEFAULT_MEDIA_SIDE = 200;
/** The shortest side a picture or video bubble is drawn with, however thin the picture. */
const MIN_MEDIA_SIDE = 40;

const usableSide = (v: unknown) => {
  const n = typeof v === 'number' || typeof v === 'string' ? Number(v) : NaN;
  return Number.isFinite(n) && n >= 1 ? n : 0;
};

/**
 * The box of a picture (format 1: thumbnail size `tw`/`th`, else original `ow`/`oh`) or video (format 3:
 * `width`/`height`) bubble. The sizes come with the message: missing, zero, negative, non-numeric or endless ones
 * give the default square, and a thin picture still gets a box it can be seen and clicked in.
 */
export function mediaBubbleSize(format: number, content: Record<string, unknown>): Size {
  const [w, h] = format === Format.Picture
    ? [usableSide(content.tw) || usableSide(content.ow), usableSide(content.th) || usableSide(content.oh)]
    : [usableSide(content.width), usableSide(content.height)];
  if (!w || !h) return { width: DEFAULT_MEDIA_SIDE, height: DEFAULT_MEDIA_SIDE };
  const fitted = fitPicture(w, h);
  return { width: Math.max(MIN_MEDIA_SIDE, fitted.width), height: Math.max(MIN_MEDIA_SIDE, fitted.height) };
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

/** A link bubble's address line: the URL's scheme and host ("https://example.com"). */
export function linkAddressLabel(url: string): string {
  try {
    const u = new URL(url);
    return u.host ? `${u.protocol}//${u.host}` : '';
  } catch {
    return '';
  }
}
