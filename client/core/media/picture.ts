// Pictures before sending: a thumbnail no larger than 480 on its longer side, drawn in the page, and the full
// picture compressed to about 300 KB. A GIF goes up unchanged, as thumbnail and picture, so it keeps moving.
import Compressor from 'compressorjs';
import { scaleImage } from '@/core/view/media-layout';
import type { PictureContent } from './content';
import { extensionOf, pictureKey } from './keys';
import type { PreparedMedia } from './prepared';
import { Format } from '../protocol/codes';

const TARGET_BYTES = 300 * 1024;

/** JPEG quality that brings a picture of this size near 300 KB; pictures already that small are not touched. */
export function compressQuality(bytes: number): number | null {
  if (bytes <= TARGET_BYTES) return null;
  return Math.min(0.8, Math.max(0.3, Math.sqrt(TARGET_BYTES / bytes)));
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('读取失败'));
    reader.readAsDataURL(blob);
  });
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('图片无法读取'));
    img.src = src;
  });
}

/** Draws a picture or video frame at the given size; PNG or JPEG as asked. */
export function drawAt(source: CanvasImageSource, width: number, height: number, type: 'image/png' | 'image/jpeg'): string {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, width);
  canvas.height = Math.max(1, height);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法绘制图片');
  if (type === 'image/jpeg') {
    // JPEG has no transparency: transparent parts would turn black.
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }
  ctx.drawImage(source, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL(type, 0.85);
}

function compress(file: Blob, png: boolean): Promise<Blob> {
  const quality = compressQuality(file.size);
  if (quality === null) return Promise.resolve(file);
  return new Promise((resolve) => {
    new Compressor(file, {
      quality,
      mimeType: png ? 'image/png' : 'image/jpeg',
      convertSize: Infinity,
      success: resolve,
      // A picture the compressor cannot handle goes up as it is.
      error: () => resolve(file),
    });
  });
}

/** Prepares one picture: keys, natural and thumbnail sizes, thumbnail, and the (compressed) picture. */
export async function preparePicture(file: File, bucket: string): Promise<PreparedMedia> {
  const ext = extensionOf(file.name);
  const gif = ext === 'gif';
  const dataUrl = await readAsDataUrl(file);
  const img = await loadImage(dataUrl);
  const ow = img.naturalWidth;
  const oh = img.naturalHeight;
  const thumbSize = scaleImage(ow, oh);
  const thumbKey = pictureKey(file.name);
  const imageKey = pictureKey(file.name);
  const thumb = gif ? dataUrl : drawAt(img, thumbSize.width, thumbSize.height, ext === 'png' ? 'image/png' : 'image/jpeg');
  const full = gif ? file : await compress(file, ext === 'png');
  const content: PictureContent = { bucket, image: imageKey, oh, ow, th: thumbSize.height, tw: thumbSize.width, thumb: thumbKey };
  return {
    format: Format.Picture,
    content: JSON.stringify(content),
    uploads: [
      { file: gif ? file : thumb, key: thumbKey },
      { file: full, key: imageKey },
    ],
    localCopy: thumb,
  };
}
