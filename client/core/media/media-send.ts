// Media messages on the send path: the echo (with the local copy of its picture), the uploads to the object
// store, then the send. An upload that does not go through (refused grant, failed post, an answer other than
// 200) marks the message failed with a clear error instead of sending a message that points at nothing; the
// prepared files are kept for this window's life, so the red mark uploads them again before re-sending.
import { deliverEcho, echoMessage, markSendFailed, resendMessage, REFUSED_RESEND_TEXT } from '@/core/send/pipeline';
import type { RowListener, SendResult } from '@/core/send/pipeline';
import type { Answer, ChatTarget, Me, OutgoingRow, SendPorts } from '@/core/send/types';
import type { Draft } from '@/core/send/echo';
import { Format } from '../protocol/codes';

export const UPLOAD_FAILED_TEXT = '文件上传失败，请点击红色标记重新发送';
export const MEDIA_GONE_TEXT = '文件未上传成功且已无法重新上传，请重新选择发送';

export interface Upload {
  file: Blob | string;
  key: string;
}

export interface MediaMessage {
  draft: Draft;
  /** Uploaded in this order before the message is sent (a thumbnail or cover before the media itself). */
  uploads: Upload[];
  /** The thumbnail or cover as a data URL, kept as the local media copy the user's own bubble shows. */
  localCopy?: string;
}

export interface MediaPorts extends SendPorts {
  bucket: string;
  /** The object store's answer, {} when no grant was given; rejects when the post itself failed. */
  uploadFile(bucket: string, file: Blob | string, key: string, onProgress?: (fraction: number) => void): Promise<Answer | Record<string, never>>;
  /** Stores a local media copy (Chatappendixs) and answers its row id. */
  insertFile(content: string): Promise<number>;
  /** Whether the object store holds this chat media key (true when that cannot be told). */
  isStored(key: string): Promise<boolean>;
}

interface Pending {
  uploads: Upload[];
  localCopy?: string;
}

const pending = new Map<number, Pending>();

/** True while an echoed row still has uploads to do (so a re-send must do them first). */
const hasPendingUploads = (rowId: number) => pending.has(Number(rowId));

function withLocalCopy(onRow: RowListener, localCopy?: string): RowListener {
  // Every state the row passes through shows the local picture: the server copy may not exist yet.
  return localCopy ? (row, reset) => onRow({ ...row, Chatappendixscontent: localCopy } as OutgoingRow, reset) : onRow;
}

/** Stores the local copy and echoes the message; the uploads wait for `uploadAndSend`. */
export async function echoMedia(
  ports: MediaPorts,
  target: ChatTarget,
  me: Me,
  message: MediaMessage,
  onRow: RowListener,
): Promise<OutgoingRow | null> {
  const appendixId = message.localCopy ? await ports.insertFile(message.localCopy) : -1;
  const row = await echoMessage(ports, target, me, { ...message.draft, appendixId }, withLocalCopy(onRow, message.localCopy));
  if (row && !target.removed) pending.set(Number(row.id), { uploads: message.uploads, localCopy: message.localCopy });
  return row;
}

async function uploaded(ports: MediaPorts, upload: Upload, onProgress: (fraction: number) => void): Promise<boolean> {
  try {
    const answer = await ports.uploadFile(ports.bucket, upload.file, upload.key, onProgress);
    return (answer as Answer).code === 200;
  } catch {
    return false;
  }
}

const sizeOf = (file: Blob | string) => (typeof file === 'string' ? Math.ceil((file.length * 3) / 4) : Number(file.size) || 0);

/**
 * Uploads what an echoed row still needs, in order, then sends it; the first failed upload marks it failed.
 * While the files go up the row is shown with `uploadProgress`, the whole percentage sent so far.
 */
export async function uploadAndSend(ports: MediaPorts, target: ChatTarget, row: OutgoingRow, onRow: RowListener): Promise<SendResult> {
  const job = pending.get(Number(row.id));
  const show = withLocalCopy(onRow, job?.localCopy);
  const total = job?.uploads.reduce((n, u) => n + sizeOf(u.file), 0) || 1;
  let done = 0;
  let shown = -1;
  const progress = (fraction: number) => {
    const percent = Math.floor(Math.min(1, (done + fraction * sizeOf(job!.uploads[0].file)) / total) * 100);
    if (percent === shown) return;
    shown = percent;
    show({ ...row, uploadProgress: percent } as OutgoingRow, 2);
  };
  while (job?.uploads.length) {
    if (!(await uploaded(ports, job.uploads[0], progress))) {
      return { row: await markSendFailed(ports, row, show), ok: false, error: UPLOAD_FAILED_TEXT };
    }
    done += sizeOf(job.uploads[0].file);
    job.uploads.shift();
  }
  pending.delete(Number(row.id));
  return deliverEcho(ports, target, row, show);
}

/** Echo, upload and send one media message. */
export async function sendMedia(
  ports: MediaPorts,
  target: ChatTarget,
  me: Me,
  message: MediaMessage,
  onRow: RowListener,
): Promise<SendResult> {
  const row = await echoMedia(ports, target, me, message, onRow);
  if (!row) return { row: null, ok: false, error: UPLOAD_FAILED_TEXT };
  if (target.removed) return { row, ok: false };
  return uploadAndSend(ports, target, row, onRow);
}

/** The object store keys a media message points at. */
export function mediaKeys(format: number, content: string): string[] {
  let c: Record<string, unknown> = {};
  try {
    c = JSON.parse(content) ?? {};
  } catch {
    return [];
  }
  const byFormat: Record<number, string[]> = {
    [Format.Picture]: ['thumb', 'image'],
    [Format.Voice]: ['file'],
    [Format.Video]: ['image', 'video'],
    [Format.File]: ['file'],
  };
  const fields = byFormat[Number(format)] ?? [];
  return fields.map((f) => c[f]).filter((k): k is string => typeof k === 'string' && k !== '' && !/^https?:/i.test(k));
}

/**
 * The red mark of a failed message: uploads first when they never went through, else a plain re-send. A media
 * message whose files are neither stored nor held here any more (its uploads failed before a reload) is not
 * sent: the peer would get a message that points at nothing.
 */
export async function resendMedia(ports: MediaPorts, target: ChatTarget, row: OutgoingRow, onRow: RowListener): Promise<SendResult> {
  if (!hasPendingUploads(Number(row.id))) {
    const stored = await Promise.all(mediaKeys(row.format, row.content).map((k) => ports.isStored(k).catch(() => true)));
    if (stored.includes(false)) return { row, ok: false, error: MEDIA_GONE_TEXT };
    return resendMessage(ports, target, row, onRow);
  }
  if (target.removed || target.disabled) return { row, ok: false, error: REFUSED_RESEND_TEXT };
  await ports.store.updateMessageState(Number(row.id), 1, 0);
  const sending = { ...row, loading: 1, fail: 0 };
  withLocalCopy(onRow, pending.get(Number(row.id))?.localCopy)(sending, 1);
  return uploadAndSend(ports, target, sending, onRow);
}
