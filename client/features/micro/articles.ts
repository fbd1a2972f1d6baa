// The articles a service account sends: a card (format 6: picture, title, summary) or a list (format 7: a banner
// and items). Content is outside input: only text fields are taken, pictures only from our own server.
import { chatMediaUrl } from '@/core/view/media-address';
import { parseJsonObject } from '@/core/view/types';
import { Format } from '@/core/protocol/codes';

export interface Article {
  title: string;
  image: string;
  url: string;
  summary: string;
}

function article(value: unknown): Article | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const text = (k: string) => (typeof v[k] === 'string' ? (v[k] as string).trim() : '');
  const found = { title: text('title'), image: chatMediaUrl(text('image')), url: text('url') || text('link'), summary: text('content') };
  return found.title || found.url ? found : null;
}

/** The articles of a message, the first being the banner of a list or the card itself; empty when there are none. */
export function articlesOf(content: unknown, format: number): Article[] {
  const json = parseJsonObject(content);
  if (format === Format.Link) return [article(json)].filter((a): a is Article => a !== null);
  const items = Array.isArray(json.items) ? json.items : [];
  return [article(json.banner), ...items.map(article)].filter((a): a is Article => a !== null);
}
