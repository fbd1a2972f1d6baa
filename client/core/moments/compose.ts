// Publishing rules: which chosen files may go with a post, the post's type and content, and the text of a
// comment as it is sent.
import type { PictureContent, VideoContent } from '../media/content';
import { extensionOf } from '../media/keys';
import { MiB } from '../media/limits';

export const MAX_PICTURES = 9;
const PICTURE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp']);
// The size limit is announced for these; others are pictures all the same.
const LIMITED_PICTURES = new Set(['png', 'jpg', 'jpeg']);

interface ChosenFile {
  name: string;
  size: number;
}

/**
 * Checks files chosen on top of those already attached; answers the refusal text, or null when they may go.
 * Pictures and a video never go together; a video is one MP4 under the limit; at most nine pictures.
 */
export function checkChosen(
  attached: { pictures: number; video: boolean },
  chosen: readonly ChosenFile[],
  limits: { img_size: number; video_size: number },
): string | null {
  const pictures = chosen.filter((f) => PICTURE_EXTENSIONS.has(extensionOf(f.name)));
  const videos = chosen.filter((f) => !PICTURE_EXTENSIONS.has(extensionOf(f.name)));
  if (pictures.some((f) => LIMITED_PICTURES.has(extensionOf(f.name)) && f.size > limits.img_size * MiB))
    return `请选择${limits.img_size}MB以内的图片`;
  if ((videos.length && (pictures.length || attached.pictures)) || (pictures.length && attached.video))
    return '图片和视频不能一起上传';
  const videoRefusal = `上传视频大小不能超过 ${limits.video_size}MB!`;
  if (videos.length && (videos.length > 1 || attached.video)) return videoRefusal;
  if (videos.some((f) => extensionOf(f.name) !== 'mp4' || f.size >= limits.video_size * MiB)) return videoRefusal;
  if (attached.pictures + pictures.length > MAX_PICTURES) return `最多只能上传${MAX_PICTURES}张图片`;
  return null;
}

const WEB_ADDRESS = /^(https?:\/\/)?([A-Za-z0-9-]+\.)+[A-Za-z0-9-]+(:\d+)?([/?#]\S*)?$/;
export const isWebAddress = (text: string) => WEB_ADDRESS.test(text.trim());

export interface Location {
  address?: string;
  name?: string;
  longitude?: number;
  latitude?: number;
}

export interface Draft {
  tab: 'media' | 'link';
  text: string;
  pictures: PictureContent[];
  video?: VideoContent | null;
  link?: string;
  linkTitle?: string;
  location?: Location | null;
  visibleType: 0 | 1 | 2 | 3;
  visibleList: number[];
}

interface Post {
  type: number;
  content: string;
  text: string;
  visibleType: number;
  metadata: string;
}

/** The post a draft makes, or the refusal shown instead. */
export function buildPost(d: Draft): { post: Post } | { error: string } {
  if ((d.visibleType === 2 || d.visibleType === 3) && !d.visibleList.length) return { error: '没有选择好友!' };
  const metadata = JSON.stringify({
    device: '',
    location: d.location ?? {},
    ...(d.visibleType === 2 || d.visibleType === 3 ? { visibleList: d.visibleList } : {}),
  });
  const base = { visibleType: d.visibleType, metadata };
  if (d.tab === 'link') {
    const link = String(d.link ?? '').trim();
    if (!isWebAddress(link)) return { error: '请填入正确的链接!' };
    return { post: { ...base, type: 1, content: JSON.stringify({ link, title: String(d.linkTitle ?? '') }), text: '' } };
  }
  if (d.video) return { post: { ...base, type: 2, content: JSON.stringify(d.video), text: d.text } };
  if (d.pictures.length === 1) return { post: { ...base, type: 0, content: JSON.stringify(d.pictures[0]), text: d.text } };
  if (d.pictures.length > 1) return { post: { ...base, type: 4, content: JSON.stringify(d.pictures), text: d.text } };
  if (!d.text.trim()) return { error: '不能发表空内容哟!' };
  return { post: { ...base, type: 3, content: '', text: d.text } };
}

/**
 * The comment as sent: every HTML tag (the editor's line breaks and blocks) becomes a line break, and empty
 * lines go. Null when nothing is left.
 */
export function commentText(html: string): string | null {
  const marked = html.replace(/<[^>]*>/g, '\\n');
  const trimmed = marked.endsWith('\\n') ? marked.slice(0, -2) : marked;
  const text = trimmed
    .split('\\n')
    .filter((piece) => piece.length > 0)
    .join('\n');
  return text.trim() ? text : null;
}
