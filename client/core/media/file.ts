// Files and voice clips: no local copy, one upload.
import type { FileContent, VoiceContent } from './content';
import { fileKey, guid, voiceExtension } from './keys';
import type { PreparedMedia } from './prepared';
import { Format } from '../protocol/codes';

export function prepareFile(file: File, bucket: string): PreparedMedia {
  const key = fileKey(file.name);
  const content: FileContent = { bucket, file: key, name: file.name, size: file.size };
  return { format: Format.File, content: JSON.stringify(content), uploads: [{ file, key }] };
}

export function prepareVoice(clip: Blob, lengthSeconds: number, bucket: string, now = Date.now()): PreparedMedia {
  const ext = voiceExtension(clip.type);
  const key = guid() + ext;
  const file = new File([clip], `voice-${now}${ext}`, { type: clip.type });
  const content: VoiceContent = { bucket, file: key, length: lengthSeconds, size: clip.size };
  return { format: Format.Voice, content: JSON.stringify(content), uploads: [{ file, key }] };
}
