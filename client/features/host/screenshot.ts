// Screen capture on the host: `captureScreen` grabs the main display and keeps it; `takeScreenshot` reads
// the kept capture (as often as needed) as a PNG data URL.
import { invoke } from './bridge';

interface ScreenshotSize {
  width: number;
  height: number;
}

interface ScreenshotPayload extends ScreenshotSize {
  data_url: string;
}

export const captureScreen = () => invoke<ScreenshotSize>('capture_screen');

export const takeScreenshot = () => invoke<ScreenshotPayload>('take_screenshot');
