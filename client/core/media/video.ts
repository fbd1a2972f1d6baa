// Videos before sending: a cover taken from the frame at half a second, drawn at thumbnail size, and the
// video's own size and length.
import { scaleImage } from '@/core/view/media-layout';
import { videoContent } from './content';
import { coverKey, videoKey } from './keys';
import { drawAt } from './picture';
import type { PreparedMedia } from './prepared';
import { Format } from '../protocol/codes';

const COVER_AT_SECONDS = 0.5;
const LOAD_TIMEOUT_MS = 15_000;

function coverFrame(file: File): Promise<{ cover: string; width: number; height: number; duration: number }> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const video = document.createElement('video');
    const done = (fn: () => void) => {
      clearTimeout(timer);
      URL.revokeObjectURL(url);
      video.removeAttribute('src');
      fn();
    };
    const timer = setTimeout(() => done(() => reject(new Error('视频读取超时'))), LOAD_TIMEOUT_MS);
    video.muted = true;
    video.preload = 'auto';
    video.onerror = () => done(() => reject(new Error('视频无法读取')));
    video.onloadedmetadata = () => {
      video.currentTime = Math.min(COVER_AT_SECONDS, (video.duration || 0) / 2);
    };
    video.onseeked = () => {
      // One more frame so the seeked picture is really on the element before it is drawn.
      setTimeout(() => {
        try {
          const width = video.videoWidth;
          const height = video.videoHeight;
          const size = scaleImage(width, height);
          const cover = drawAt(video, size.width, size.height, 'image/png');
          done(() => resolve({ cover, width, height, duration: Number.isFinite(video.duration) ? video.duration : 0 }));
        } catch (e) {
          done(() => reject(e));
        }
      }, 16);
    };
    video.src = url;
  });
}

export async function prepareVideo(file: File, bucket: string): Promise<PreparedMedia> {
  const { cover, width, height, duration } = await coverFrame(file);
  const image = coverKey();
  const video = videoKey();
  const content = videoContent({ bucket, image, size: file.size, video, width, height, duration });
  return {
    format: Format.Video,
    content: JSON.stringify(content),
    uploads: [
      { file: cover, key: image },
      { file, key: video },
    ],
    localCopy: cover,
  };
}
