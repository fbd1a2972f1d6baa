// The composer's pending picture from a screenshot: at most one, with a preview URL that is revoked when the
// picture is replaced, removed, taken for sending or the page goes away.
import { onMounted, onUnmounted, shallowRef } from 'vue';
import { canTakeScreenshots } from './open-screenshot';
import { listenForScreenshots } from './receive-screenshot';

interface PendingPicture {
  file: File;
  previewUrl: string;
}

export function usePendingScreenshot(showError: (text: string) => void) {
  const pending = shallowRef<PendingPicture | null>(null);

  function set(file: File) {
    clear();
    pending.value = { file, previewUrl: URL.createObjectURL(file) };
  }

  function clear() {
    if (pending.value) URL.revokeObjectURL(pending.value.previewUrl);
    pending.value = null;
  }

  /** The picture to send, leaving nothing pending. */
  function take(): File | null {
    const file = pending.value?.file ?? null;
    clear();
    return file;
  }

  let unlisten: (() => void) | null = null;
  onMounted(() => {
    if (canTakeScreenshots()) unlisten = listenForScreenshots(set, showError);
  });
  onUnmounted(() => {
    unlisten?.();
    clear();
  });

  return { pending, set, clear, take };
}
