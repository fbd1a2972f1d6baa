// Two-step upload to object storage: ask the API server for a signed form, then post the file to the storage
// host with it.
import { request, type Envelope } from './request';

interface UploadSign {
  host: string;
  parameters: Record<string, string>;
}

export function getUploadSign(query: { bucket: string; name: string }, token?: string): Promise<Envelope<UploadSign>> {
  return request({
    url: '/file/upload/sign',
    method: 'get',
    params: query,
    headers: token ? { 'access-token': token } : undefined,
  });
}

/** Share of the form sent so far, 0 to 1. */
type UploadProgress = (fraction: number) => void;

export function uploadOSS(host: string, form: FormData, onProgress?: UploadProgress): Promise<Envelope> {
  return request({
    url: host,
    method: 'post',
    data: form,
    timeout: 1_000_000,
    onUploadProgress: onProgress ? (e) => e.total && onProgress(Math.min(1, e.loaded / e.total)) : undefined,
  });
}

/** Turns a data URL into a file named "file" plus the extension of its MIME subtype ("file.png"). */
export function dataUrlToFile(dataUrl: string): File {
  const match = /^data:([^;,]+)?((?:;[^;,]*)*?)(;base64)?,(.*)$/s.exec(dataUrl);
  if (!match) throw new Error('不是有效的数据地址');
  const mime = match[1] || 'application/octet-stream';
  const payload = match[4];
  const bytes = match[3]
    ? Uint8Array.from(atob(payload), (c) => c.charCodeAt(0))
    : new TextEncoder().encode(decodeURIComponent(payload));
  const subtype = mime.split('/')[1]?.split('+')[0] || 'bin';
  return new File([bytes], `file.${subtype}`, { type: mime });
}

/**
 * Uploads one file under the key `name`. Returns the storage host's answer, or an empty object when no
 * signature was granted (then nothing is sent to the storage host).
 */
export async function uploadFile(
  bucket: string,
  file: Blob | string,
  name: string,
  token?: string,
  onProgress?: UploadProgress,
): Promise<Envelope | Record<string, never>> {
  const sign = await getUploadSign({ bucket, name }, token);
  if (sign.code !== 200 || !sign.data) return {};
  const form = new FormData();
  for (const [key, value] of Object.entries(sign.data.parameters ?? {})) form.append(key, String(value));
  const blob = typeof file === 'string' ? dataUrlToFile(file) : file;
  if (blob instanceof File) form.append('file', blob, blob.name);
  else form.append('file', blob);
  return uploadOSS(sign.data.host, form, onProgress);
}
