// The content of each media format as it is stored and sent.

export interface PictureContent {
  bucket: string;
  image: string;
  oh: number;
  ow: number;
  th: number;
  tw: number;
  thumb: string;
}

export interface VideoContent {
  bucket: string;
  image: string;
  mode: 0 | 1;
  duration: number;
  size: number;
  video: string;
  width: number;
  height: number;
}

export interface FileContent {
  bucket: string;
  file: string;
  name: string;
  size: number;
}

export interface VoiceContent {
  bucket: string;
  file: string;
  length: number;
  size: number;
}

interface LocationContent {
  image: string;
  address: string;
  latitude: number;
  longitude: number;
  name: string;
}

interface StickerContent {
  id: number;
  itemId: number;
  name: string;
  type: number;
}

export function videoContent(v: Omit<VideoContent, 'mode' | 'duration'> & { duration: number }): VideoContent {
  return { ...v, mode: v.height > v.width ? 1 : 0, duration: Math.round(Number(v.duration) || 0) };
}

/** A recording's length in whole seconds: rounded, and never below 1. */
export function voiceLength(elapsedMs: number): number {
  return Math.max(1, Math.round(elapsedMs / 1000));
}

const LOCATION_NAME_FALLBACK = '地图选点';

export function locationContent(point: { lat: number; lng: number }, address: string, image: string): LocationContent {
  const text = address.trim();
  return { image, address: text, latitude: point.lat, longitude: point.lng, name: text || LOCATION_NAME_FALLBACK };
}

export function stickerContent(pack: { id: number }, item: { id: number; name?: string; type?: number }): StickerContent {
  return { id: Number(pack.id), itemId: Number(item.id), name: String(item.name ?? ''), type: Number(item.type) || 0 };
}
