import { describe, expect, it, vi } from 'vitest';
import { mediaKeys, MEDIA_GONE_TEXT, resendMedia, sendMedia, UPLOAD_FAILED_TEXT, type MediaMessage, type MediaPorts } from './media-send';
import type { Answer, OutgoingRow } from '@/core/send/types';

const me = { id: 1, name: '林晓' };
const chat = { chatid: 2, chataction: '0' };

/** In-memory store, an object store whose answers the test queues, and a send that always succeeds. */
function fakePorts(uploadAnswers: Array<() => Promise<Answer | Record<string, never>>>, storedKeys: string[] = []) {
  const rows = new Map<number, OutgoingRow>();
  const uploads: string[] = [];
  const shown: OutgoingRow[] = [];
  let next = 1;
  const ports: MediaPorts = {
    bucket: 'ovix-chat-space',
    now: () => 1_700_000_000_000,
    uploadFile: vi.fn(async (_bucket, _file, key, onProgress) => {
      uploads.push(key);
      onProgress?.(0.5);
      onProgress?.(1);
      return (uploadAnswers.shift() ?? (async () => ({ code: 200 })))();
    }),
    insertFile: vi.fn(async () => 77),
    isStored: async (key) => storedKeys.includes(key) || uploads.includes(key),
    api: {
      sendMsg: vi.fn(async () => ({ code: 200, data: 9001, timestamp: 5 })),
      sendGroupMsg: vi.fn(),
      messageForward: vi.fn(),
      revokeMsg: vi.fn(),
      callRobot: vi.fn(),
    },
    store: {
      landMessage: async (row) => {
        const stored = { ...row, id: next++ };
        rows.set(stored.id, stored);
        return stored;
      },
      updateMessageId: async (serverId, rowId, time) => void Object.assign(rows.get(rowId)!, { messageId: serverId, loading: 0, fail: 0, timestamp: time }),
      updateMessageState: async (rowId, loading, fail) => void Object.assign(rows.get(rowId)!, { loading, fail }),
      updateRecall: async () => undefined,
      deleteMessage: async () => undefined,
      getRow: async (rowId) => ({ ...rows.get(rowId)! }),
    },
    conversations: { landChange: vi.fn(async () => undefined), updateReply: vi.fn(async () => undefined) },
  };
  return { ports, rows, uploads, shown, onRow: (r: OutgoingRow) => void shown.push(r) };
}

const picture = (): MediaMessage => ({
  draft: { content: '{"thumb":"t.png","image":"i.png"}', format: 1, title: '{}' },
  uploads: [
    { file: 'data:image/png;base64,AA==', key: 't.png' },
    { file: new Blob(['x']), key: 'i.png' },
  ],
  localCopy: 'data:image/png;base64,AA==',
});

describe('sending media', () => {
  it('echoes with the local copy, uploads thumbnail then picture, then sends', async () => {
    const f = fakePorts([]);
    const result = await sendMedia(f.ports, chat, me, picture(), f.onRow);
    expect(result.ok).toBe(true);
    expect(f.uploads).toEqual(['t.png', 'i.png']);
    expect(f.rows.get(1)).toMatchObject({ appendixId: 77, messageId: 9001, loading: 0, fail: 0, format: 1 });
    // Every state of the bubble carries the local picture: the first is the echo, the last the sent row.
    expect(f.shown[0]).toMatchObject({ loading: 1, Chatappendixscontent: picture().localCopy });
    expect(f.shown.at(-1)).toMatchObject({ messageId: 9001, Chatappendixscontent: picture().localCopy });
    // 21 bytes of thumbnail and 1 of picture, each reported half-way and done.
    expect(f.shown.map((r) => (r as { uploadProgress?: number }).uploadProgress).filter((p) => p !== undefined)).toEqual([47, 95, 97, 100]);
  });

  it.each([
    ['a refused grant', async () => ({})],
    ['a storage answer other than 200', async () => ({ code: 413, message: '文件过大' })],
    ['a failed post', async () => Promise.reject(new Error('network'))],
  ])('%s marks the message failed and sends nothing; the red mark uploads what is missing, then sends', async (_, failure) => {
    const f = fakePorts([async () => ({ code: 200 }), failure]);
    const result = await sendMedia(f.ports, chat, me, picture(), f.onRow);
    expect(result).toMatchObject({ ok: false, error: UPLOAD_FAILED_TEXT });
    expect(f.rows.get(1)).toMatchObject({ loading: 0, fail: 1 });
    expect(f.ports.api.sendMsg).not.toHaveBeenCalled();

    const again = await resendMedia(f.ports, chat, f.rows.get(1)!, f.onRow);
    expect(again.ok).toBe(true);
    // The thumbnail had gone up already; only the picture is tried again.
    expect(f.uploads).toEqual(['t.png', 'i.png', 'i.png']);
    expect(f.rows.get(1)).toMatchObject({ messageId: 9001, fail: 0 });
  });

  it('a removed conversation gets the echo failed, with no upload and no send', async () => {
    const f = fakePorts([]);
    const result = await sendMedia(f.ports, { ...chat, removed: true }, me, picture(), f.onRow);
    expect(result.ok).toBe(false);
    expect(f.rows.get(1)).toMatchObject({ fail: 1, loading: 0 });
    expect(f.uploads).toEqual([]);
    expect(f.ports.api.sendMsg).not.toHaveBeenCalled();
  });

  it('after a reload, a failed picture whose files never reached the store is not re-sent', async () => {
    const failed = { ...picture().draft, id: 42, fail: 1, loading: 0 } as unknown as OutgoingRow;
    const f = fakePorts([], ['t.png']);
    expect(await resendMedia(f.ports, chat, failed, f.onRow)).toMatchObject({ ok: false, error: MEDIA_GONE_TEXT });
    expect(f.ports.api.sendMsg).not.toHaveBeenCalled();
  });

  it.each([
    [1, '{"thumb":"a.jpg","image":"b.jpg"}', ['a.jpg', 'b.jpg']],
    [2, '{"url":"https://x/y.wav"}', []],
    [3, '{"image":"c.png","video":"v.mp4"}', ['c.png', 'v.mp4']],
    [4, '{"file":"f.pdf","name":"f.pdf"}', ['f.pdf']],
    [0, 'text', []],
    [4, 'not json', []],
  ])('format %i with %s points at %j', (format, content, keys) => expect(mediaKeys(format, content)).toEqual(keys));
});
