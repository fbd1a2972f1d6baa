// Subscribed sticker packs from the local store, the shop's subscription, and their pictures' addresses.
import { EmoticonItemService, EmoticonService, type Row } from '@/core/db';
import { stickerUrl } from '@/core/view/media-address';
import { emoticon, emoticonAdd, emoticonMail } from '@/features/rest/api/emoticon';
import { siteinfo } from '@/config/siteinfo';
import { bus } from '@/features/shell/bus';

export interface Pack {
  id: number;
  name: string;
  description?: string;
  type?: number;
}

export interface Sticker {
  id: number;
  emoticonId: number;
  name: string;
  type: number;
}

export const SUBSCRIBED_TEXT = '订阅成功';

/**
 * A pack's picture, in its tab and in the shop. Both show the pack's logo: sticker pictures are keyed by sticker
 * id, so one looked up by the pack's id would be some other pack's sticker.
 */
export const packLogoUrl = (id: number) => (Number(id) > 0 ? siteinfo.baseUrl + siteinfo.emoticonLogo + encodeURIComponent(String(id)) : '');
export const stickerPictureUrl = (id: number) => stickerUrl(id);

const asPack = (r: Row): Pack => ({ id: Number(r.id), name: String(r.name ?? ''), description: String(r.description ?? ''), type: Number(r.type) || 0 });
const asSticker = (r: Row): Sticker => ({ id: Number(r.id), emoticonId: Number(r.emoticonId), name: String(r.name ?? ''), type: Number(r.type) || 0 });

export async function subscribedPacks(): Promise<Pack[]> {
  const rows = await EmoticonService.getTable();
  return rows.filter((r) => Number(r.remove) !== 1).map(asPack).sort((a, b) => a.id - b.id);
}

export async function packStickers(packId: number): Promise<Sticker[]> {
  const rows = await EmoticonItemService.getTable({ emoticonId: Number(packId) });
  return rows.map(asSticker).sort((a, b) => a.id - b.id);
}

/** The shop's first page; a failed answer is an empty shop with the server's message. */
export async function shopPacks(): Promise<{ packs: Pack[]; error?: string }> {
  try {
    const answer = await emoticonMail(0);
    if (answer.code !== 200) return { packs: [], error: answer.message };
    const list = Array.isArray(answer.data) ? (answer.data as Row[]) : [];
    return { packs: list.map(asPack).filter((p) => p.id > 0) };
  } catch {
    return { packs: [] };
  }
}

/**
 * Subscribes to a pack: the server first, then its stickers; only once they are loaded do the pack and its
 * stickers go into the local store and the open chat views reload their tabs. A list that does not load is a
 * failed subscription (tried again, the server's subscription stays one). Answers the error to show, or null.
 */
export async function subscribe(pack: Pack): Promise<string | null> {
  let answer;
  try {
    answer = await emoticonAdd(pack.id);
  } catch {
    return '订阅失败';
  }
  if (answer.code !== 200) return answer.message || '订阅失败';
  const items = await emoticon(pack.id).catch(() => null);
  if (items?.code !== 200 || !Array.isArray(items.data)) return items?.message || '订阅失败';
  await EmoticonService.insert([{ id: pack.id, name: pack.name, description: pack.description ?? '', type: pack.type ?? 0, state: 0, remove: 0 }]);
  await EmoticonItemService.insert((items.data as Row[]).map((i) => ({ ...asSticker(i), emoticonId: pack.id })));
  bus.emit('refreshEmotion', { id: pack.id });
  return null;
}
