// The favorites as the page shows them: the kinds of the side list, the server's records made safe to show,
// and the filter by kind.
import { parseJsonObject } from '@/core/view/types';
import { timeFrom } from '@/core/view/time';
import { Format } from '@/core/protocol/codes';

export interface FavoriteKind {
  label: string;
  /** No format: every kind. */
  format?: number;
}

export const FAVORITE_KINDS: FavoriteKind[] = [
  { label: '全部收藏' },
  { label: '文字', format: Format.Text },
  { label: '图片', format: Format.Picture },
  { label: '视频', format: Format.Video },
  { label: '位置', format: Format.Location },
  { label: '文档', format: Format.File },
  { label: '链接', format: Format.Link },
];

export interface Favorite {
  id: number;
  format: number;
  content: string;
  subtitle: string;
  timestamp: number;
}

/** One server record, or null when it has no id to remove it by. */
export function toFavorite(raw: unknown): Favorite | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const id = Number(r.id);
  if (!Number.isInteger(id) || id <= 0) return null;
  const extra = typeof r.extra === 'string' ? parseJsonObject(r.extra) : {};
  return {
    id,
    format: Number(r.format) || Format.Text,
    content: typeof r.content === 'string' ? r.content : '',
    subtitle: typeof extra.subtitle === 'string' ? extra.subtitle : '',
    timestamp: Number(r.timestamp) || 0,
  };
}

/** The kind chosen by the route's `format` query; anything that is not a number means every kind. */
export function formatOfQuery(value: unknown): number | undefined {
  const text = Array.isArray(value) ? value[0] : value;
  if (text === undefined || text === null || text === '') return undefined;
  const n = Number(text);
  return Number.isInteger(n) && n >= 0 ? n : undefined;
}

export function filterFavorites(list: readonly Favorite[], format: number | undefined): Favorite[] {
  return format === undefined ? [...list] : list.filter((f) => f.format === format);
}

export const favoriteTime = (f: Favorite, now = Date.now()) => timeFrom(f.timestamp, 'yyyy年mm月dd日 hh:MM:ss', now);
