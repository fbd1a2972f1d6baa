// Storage keys of chat media: a fresh `guid` and an extension that says what the object is.

const ALPHABET = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

/** "u" followed by 31 random digits and letters: 32 characters, fresh for every object. */
export function guid(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(31));
  let out = 'u';
  // 62 does not divide 256: values past the last full run of 62 are drawn again, so no character is favoured.
  for (let i = 0; i < bytes.length; i++) {
    let b = bytes[i];
    while (b >= 248) b = crypto.getRandomValues(new Uint8Array(1))[0];
    out += ALPHABET[b % 62];
  }
  return out;
}

/** The extension after the last dot, lower case; "" when there is none. */
export function extensionOf(name: string | null | undefined): string {
  const text = String(name ?? '');
  const dot = text.lastIndexOf('.');
  return dot >= 0 ? text.slice(dot + 1).toLowerCase() : '';
}

/** Key of a picture or its thumbnail: ".png" and ".gif" by the file's name, ".jpg" for everything else. */
export function pictureKey(fileName: string): string {
  const ext = extensionOf(fileName);
  return guid() + (ext === 'png' || ext === 'gif' ? `.${ext}` : '.jpg');
}

/**
 * Key of a sent file: its own extension when that is a plain short word, so the stored object is served as
 * what it is (a document stored as ".jpg" would be served as a broken picture); no extension otherwise.
 */
export function fileKey(fileName: string): string {
  const ext = extensionOf(fileName);
  return guid() + (/^[a-z0-9]{1,10}$/.test(ext) ? `.${ext}` : '');
}

export const videoKey = () => guid() + '.mp4';
export const coverKey = () => guid() + '.png';
export const snapshotKey = () => guid() + '.jpg';

/** A voice clip's extension by its media type: ".wav", ".ogg" or ".webm". */
export function voiceExtension(mimeType: string): string {
  const type = mimeType.toLowerCase();
  if (type.includes('wav')) return '.wav';
  if (type.includes('ogg')) return '.ogg';
  return '.webm';
}
