// What may be sent: size limits and the kind a chosen file is sent as.

export const MiB = 1024 * 1024;

interface MediaLimits {
  img_size: number;
  video_size: number;
  file_size: number;
}

export type MediaKind = 'picture' | 'video' | 'file';

// Only what the page can draw into a thumbnail goes the picture way; other images (TIFF, HEIC, icons, SVG,
// which could carry script into a later preview) are sent as files.
const PICTURE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp', 'image/bmp']);
// Videos the page can play and take a cover from; anything else is a file.
const VIDEO_TYPES = new Set(['video/mp4', 'video/webm', 'video/ogg']);

/** The way a chosen, pasted or dropped file is sent. */
export function mediaKindOf(file: { type?: string }): MediaKind {
  const type = String(file.type ?? '').toLowerCase();
  if (PICTURE_TYPES.has(type)) return 'picture';
  if (VIDEO_TYPES.has(type)) return 'video';
  return 'file';
}

const NOUN: Record<MediaKind, string> = { picture: '图片', video: '视频', file: '文件' };
const LIMIT_KEY: Record<MediaKind, keyof MediaLimits> = { picture: 'img_size', video: 'video_size', file: 'file_size' };

/** The refusal shown when a file is over its kind's limit, or null when every file is within it. */
export function sizeRefusal(files: ReadonlyArray<{ size: number }>, kind: MediaKind, limits: MediaLimits): string | null {
  const limit = Number(limits[LIMIT_KEY[kind]]);
  return files.some((f) => f.size > limit * MiB) ? `请选择${limit}MB以内的${NOUN[kind]}！` : null;
}

/** An empty file has nothing to send (and the object store keeps nothing for it). */
export const EMPTY_FILE_TEXT = '不能发送空文件';
