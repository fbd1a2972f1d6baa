// Follows the current window's maximised and resizable state so the window buttons show the right icon.
import { ref } from 'vue';
import { isInDesktopHost, listen, windows, currentLabel } from '@/features/host';
import { store } from '@/store';
import { Storage } from '@/features/shell/storage';

export const hostMaximized = ref(false);
export const hostResizable = ref(true);

let following = false;

export function followWindowState(): void {
  if (following) return;
  following = true;
  if (!isInDesktopHost()) {
    const stored = Storage.getJSON<boolean>('isWinMaximize');
    store.commit('app/SET_WINMAXIMIZE', stored === true || store.state.app.isWinMaximize);
    return;
  }
  windows
    .current()
    .then((w) => {
      hostMaximized.value = w.maximized;
      hostResizable.value = w.resizable;
    })
    .catch(() => undefined);
  listen<{ label: string; maximized: boolean }>('shell:window-resized', ({ payload }) => {
    if (payload && payload.label === currentLabel()) hostMaximized.value = Boolean(payload.maximized);
  });
}
