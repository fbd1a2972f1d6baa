// Addresses of the media a bubble shows. Keys come from message content (outside input): they are encoded as
// one path segment. An address in the content is taken as it is only when it points at our own server: a
// picture from anywhere else would load without a click and tell its owner who read the message, and when.
import { siteinfo } from '@/features/rest/siteinfo';

export interface MediaSite {
  baseUrl: string;
  chatImage: string;
  emoticon: string;
  avatarConst?: string;
  micro?: string;
  robotAcatar?: string;
}

export const site = (): MediaSite => siteinfo;

export const isWebAddress = (s: string) => /^https?:\/\//i.test(s);
export const isPictureData = (s: string) => /^data:image\/(?:png|jpe?g|gif|webp);/i.test(s);

function onOwnServer(address: string, s: MediaSite): boolean {
  try {
    return new URL(address).origin === new URL(s.baseUrl).origin;
  } catch {
    return false;
  }
}

/** Chat media by key (or our server's address a received message already carries). "" when there is none. */
export function chatMediaUrl(keyOrUrl: unknown, s: MediaSite = site()): string {
  const key = typeof keyOrUrl === 'string' ? keyOrUrl.trim() : '';
  if (!key) return '';
  if (isWebAddress(key)) return onOwnServer(key, s) ? key : '';
  return s.baseUrl + s.chatImage + encodeURIComponent(key);
}

/** A sticker picture by sticker id. */
export function stickerUrl(itemId: unknown, s: MediaSite = site()): string {
  const id = String(itemId ?? '').trim();
  return id ? s.baseUrl + s.emoticon + encodeURIComponent(id) : '';
}

/** Avatar of a user, icon of a service account, or a group robot's avatar, by id. */
export function avatarUrl(kind: 'user' | 'official' | 'robot', id: unknown, s: MediaSite = site()): string {
  const key = String(id ?? '').trim();
  const path = { user: s.avatarConst, official: s.micro, robot: s.robotAcatar }[kind];
  return key && path ? s.baseUrl + path + encodeURIComponent(key) : '';
}
