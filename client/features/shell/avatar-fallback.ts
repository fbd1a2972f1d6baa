// Whoever never uploaded an avatar has none on the server, and a picture that fails to load would show the
// browser's broken-image mark. One listener for the whole page puts the default avatar in place of any avatar or
// icon from our server that fails, wherever it is drawn (lists, bubbles, grids, cards, calls).
import { DEFAULT_AVATAR, isAvatarAddress } from '@/core/view/media-address';

function avatarFallback(event: Event): void {
  const img = event.target;
  if (!(img instanceof HTMLImageElement)) return;
  const src = img.getAttribute('src') ?? '';
  if (src === DEFAULT_AVATAR) return;
  if (isAvatarAddress(src) || img.dataset.avatar !== undefined) img.src = DEFAULT_AVATAR;
}

/** Load errors do not bubble: the listener catches them on their way down. */
export function installAvatarFallback(root: Document = document): void {
  root.addEventListener('error', avatarFallback, true);
}
