// Overlays that need the browser's native views out of the way count themselves here; the page hears one
// "browser-layer" when the first opens and one when the last closes.
import { bus } from '@/features/shell/bus';

let holders = 0;

export function holdBrowserView(): void {
  if (holders === 0) bus.emit('browser-layer', { open: true });
  holders += 1;
}

export function releaseBrowserView(): void {
  if (holders === 0) return;
  holders -= 1;
  if (holders === 0) bus.emit('browser-layer', { open: false });
}
