// How a moment reads on the page: its media from the content text, its likes and comments, what removing a
// comment leaves behind, and whether more pages are offered.
import type { PictureContent, VideoContent } from '../media/content';
import type { Comment, Moment } from './local';

const LIKE = 2;

interface MomentMedia {
  pictures: PictureContent[];
  video: VideoContent | null;
  link: { link: string; title: string } | null;
}

const parse = (text: unknown): unknown => {
  try {
    return JSON.parse(String(text ?? ''));
  } catch {
    return null;
  }
};
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const isPicture = (v: unknown): v is PictureContent => isObject(v) && typeof v.thumb === 'string' && typeof v.image === 'string';

/** The media of a moment; content that does not match its type shows as text only. */
export function mediaOf(m: Pick<Moment, 'type' | 'content'>): MomentMedia {
  const none: MomentMedia = { pictures: [], video: null, link: null };
  const content = parse(m.content);
  switch (Number(m.type)) {
    case 0:
      return isPicture(content) ? { ...none, pictures: [content] } : none;
    case 4:
      return Array.isArray(content) ? { ...none, pictures: content.filter(isPicture) } : none;
    case 2:
      return isObject(content) && typeof content.video === 'string' ? { ...none, video: content as unknown as VideoContent } : none;
    case 1:
      return isObject(content) && typeof content.link === 'string'
        ? { ...none, link: { link: content.link, title: String(content.title ?? content.link) } }
        : none;
    default:
      return none;
  }
}

export function locationOf(m: Pick<Moment, 'metadata'>): { name: string; longitude: number; latitude: number } | null {
  const metadata = parse(m.metadata);
  const location = isObject(metadata) ? metadata.location : null;
  if (!isObject(location) || !location.name) return null;
  return { name: String(location.name), longitude: Number(location.longitude), latitude: Number(location.latitude) };
}

const isDeleted = (c: Comment) => c.deleted === 1 || c.deleted === true;
export const likesOf = (m: Moment) => (m.commentList ?? []).filter((c) => Number(c.type) === LIKE);
export const myLike = (m: Moment, uid: number) => likesOf(m).find((c) => Number(c.uid) === uid);
/** Comments and replies as listed: deleted ones are hidden (their replies stay). */
export const shownComments = (m: Moment) => (m.commentList ?? []).filter((c) => Number(c.type) !== LIKE && !isDeleted(c));

/**
 * A comment leaves the list, or stays as a hidden placeholder when replies hang on it. Answers the new list
 * and whether it was kept.
 */
export function withoutComment(list: readonly Comment[], id: number): { list: Comment[]; kept: boolean } {
  const kept = list.some((c) => Number(c.parentId) === id && Number(c.type) === 1);
  return {
    list: kept ? list.map((c) => (c.id === id ? { ...c, deleted: 1 } : c)) : list.filter((c) => c.id !== id),
    kept,
  };
}

/** Adds a comment to its moment unless it is there already (a pushed copy of the user's own comment). */
export function withComment(list: readonly Comment[], comment: Comment): Comment[] {
  return list.some((c) => c.id === comment.id) ? [...list] : [...list, comment];
}

/** More pages are offered while on the first page or before the last. */
export const hasMorePages = (page: { currentPage?: number; countPage?: number }) =>
  Number(page.currentPage ?? 0) === 0 || Number(page.currentPage) < Number(page.countPage ?? 0) - 1;
