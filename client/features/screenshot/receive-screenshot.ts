// The conversation window's end of a screenshot: the editor sends the finished picture as "screenshot-captured",
// and it becomes the composer's pending picture.
import { listen, type Unlisten } from '@/features/host';

export const SCREENSHOT_CAPTURED = 'screenshot-captured';
const ADD_FAILED_TEXT = '截图添加失败';

interface ScreenshotCaptured {
  dataUrl: string;
}

/** A data URL as a file named `base` with the extension of its media type (screenshot.png). */
export function dataUrlToFile(dataUrl: string, base = 'screenshot'): File {
  const match = /^data:([\w.+-]+\/([\w.+-]+))?(;base64)?,(.*)$/s.exec(dataUrl);
  if (!match || !match[1] || !match[3]) throw new Error('不是 Base64 数据地址');
  const binary = atob(match[4]);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new File([bytes], `${base}.${match[2]}`, { type: match[1] });
}

/** Hands every screenshot this window receives to `onPicture`; `onError` gets the failure text. */
export function listenForScreenshots(onPicture: (file: File) => void, onError: (text: string) => void): Unlisten {
  return listen<ScreenshotCaptured>(SCREENSHOT_CAPTURED, ({ payload }) => {
    if (!payload || typeof payload.dataUrl !== 'string') return;
    let file: File;
    try {
      file = dataUrlToFile(payload.dataUrl);
    } catch (e) {
      console.warn(ADD_FAILED_TEXT, e);
      onError(ADD_FAILED_TEXT);
      return;
    }
    onPicture(file);
  });
}
