// Reading the text of the selection through the host, for the panel that shows and copies it.
import { reactive } from 'vue';
import { recognizeText } from '@/features/host';
import { copyText } from '@/features/shell/copy-text';
import { tidyRecognizedText } from './recognized-text';

const COPIED_MS = 1500;

export function useTextRecognition() {
  const panel = reactive({ visible: false, loading: false, text: '', error: '', copied: false });
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;

  /** Opens the panel and reads the text of a PNG data URL. */
  async function recognize(dataUrl: string): Promise<void> {
    Object.assign(panel, { visible: true, loading: true, text: '', error: '', copied: false });
    try {
      panel.text = tidyRecognizedText(await recognizeText(dataUrl.slice(dataUrl.indexOf(',') + 1)));
    } catch (e) {
      panel.error = typeof e === 'string' && e ? e : e instanceof Error && e.message ? e.message : '文字识别失败';
    } finally {
      panel.loading = false;
    }
  }

  async function copy(): Promise<void> {
    try {
      await copyText(panel.text);
    } catch (e) {
      console.warn('复制识别文字失败', e);
      return;
    }
    panel.copied = true;
    clearTimeout(copiedTimer);
    copiedTimer = setTimeout(() => (panel.copied = false), COPIED_MS);
  }

  const close = () => (panel.visible = false);
  const dispose = () => clearTimeout(copiedTimer);

  return { panel, recognize, copy, close, dispose };
}
