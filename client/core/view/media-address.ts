// Addresses of the media a bubble shows. Keys come from message content (outside input): they are encoded as
// one path segment. An address in the content is taken as it is only when it points at our own server: a
// picture from anywhere else would load without a click and tell its owner who read the message, and when.
import { siteinfo } from '@/config/siteinfo';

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

/**
 * An address on our own file server (same origin as the configured base, under its "/file/" path), as given;
 * "" for anything else, so a page fed addresses from outside loads nothing from elsewhere.
 */
export function ownFileAddress(address: unknown, s: MediaSite = site()): string {
  if (typeof address !== 'string' || !isWebAddress(address.trim())) return '';
  try {
    const url = new URL(address.trim());
    const base = new URL(s.baseUrl);
    const files = `${base.pathname.replace(/\/+$/, '')}/file/`;
    return url.origin === base.origin && url.pathname.startsWith(files) && !url.username && !url.password ? url.href : '';
  } catch {
    return '';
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

/** The picture of anyone without an avatar of their own (a file of the client itself). */
export const DEFAULT_AVATAR = '/assets/default-avatar.svg';

const avatarFolders = (s: MediaSite) => [s.avatarConst, s.micro, s.robotAcatar].filter((p): p is string => Boolean(p));

/** Avatar of a user, icon of a service account, or a group robot's avatar, by id; the default one without an id. */
export function avatarUrl(kind: 'user' | 'official' | 'robot', id: unknown, s: MediaSite = site()): string {
  const key = String(id ?? '').trim();
  const path = { user: s.avatarConst, official: s.micro, robot: s.robotAcatar }[kind];
  return key && key !== 'undefined' && key !== 'null' && path ? s.baseUrl + path + encodeURIComponent(key) : DEFAULT_AVATAR;
}

/** Whether an address is an avatar or icon on our server (one that is missing for whoever never uploaded one). */
export function isAvatarAddress(address: string, s: MediaSite = site()): boolean {
  return avatarFolders(s).some((folder) => address.startsWith(s.baseUrl + folder));
}
