import { describe, expect, it, vi, afterEach } from 'vitest';
import { fileKey, guid, pictureKey, voiceExtension } from './keys';
import { mediaKindOf, MiB, sizeRefusal } from './limits';
import { locationContent, stickerContent, videoContent, voiceLength } from './content';
import { encodeWav } from './wav';
import { compressQuality } from './picture';
import { microphoneErrorText, pickRecordingType, VoiceError, VoiceRecorder, VOICE_TEXT, MAX_SECONDS } from './voice-recorder';

const limits = { img_size: 10, video_size: 50, file_size: 50 };

describe('storage keys', () => {
  it('are "u" and 31 letters or digits, fresh each time', () => {
    const keys = new Set(Array.from({ length: 200 }, guid));
    expect(keys.size).toBe(200);
    for (const k of keys) expect(k).toMatch(/^u[0-9A-Za-z]{31}$/);
  });

  it.each([
    ['photo.PNG', '.png'],
    ['anim.v2.gif', '.gif'],
    ['shot.webp', '.jpg'],
    ['no-extension', '.jpg'],
  ])('a picture named %s is stored as %s', (name, ext) => {
    expect(pictureKey(name).slice(32)).toBe(ext);
  });

  it.each([
    ['报告.PDF', '.pdf'],
    ['archive.tar.gz', '.gz'],
    ['odd.ex e', ''],
    ['README', ''],
  ])('a file named %s keeps %s', (name, ext) => {
    expect(fileKey(name).slice(32)).toBe(ext);
  });

  it.each([
    ['audio/wav', '.wav'],
    ['audio/ogg;codecs=opus', '.ogg'],
    ['audio/webm;codecs=opus', '.webm'],
    ['', '.webm'],
  ])('a %s clip is stored as %s', (type, ext) => expect(voiceExtension(type)).toBe(ext));
});

describe('what may be sent', () => {
  it('refuses a file one byte over its limit with the kind named', () => {
    expect(sizeRefusal([{ size: 10 * MiB }], 'picture', limits)).toBeNull();
    expect(sizeRefusal([{ size: 1 }, { size: 10 * MiB + 1 }], 'picture', limits)).toBe('请选择10MB以内的图片！');
    expect(sizeRefusal([{ size: 50 * MiB + 1 }], 'video', limits)).toBe('请选择50MB以内的视频！');
    expect(sizeRefusal([{ size: 50 * MiB + 1 }], 'file', limits)).toBe('请选择50MB以内的文件！');
  });

  it.each([
    ['image/png', 'picture'],
    ['image/GIF', 'picture'],
    ['image/svg+xml', 'file'],
    ['image/tiff', 'file'],
    ['video/webm', 'video'],
    ['video/quicktime', 'file'],
    ['application/pdf', 'file'],
    ['', 'file'],
  ])('a %s file goes the %s way', (type, kind) => expect(mediaKindOf({ type })).toBe(kind));

  it('compresses only pictures above 300 KB, harder the larger they are', () => {
    expect(compressQuality(300 * 1024)).toBeNull();
    const big = compressQuality(1200 * 1024)!;
    const huge = compressQuality(9000 * 1024)!;
    expect(big).toBeLessThanOrEqual(0.8);
    expect(huge).toBeLessThan(big);
    expect(huge).toBeGreaterThanOrEqual(0.3);
  });
});

describe('contents', () => {
  it('a video taller than wide is mode 1 and its duration whole seconds', () => {
    const base = { bucket: 'b', image: 'c.png', size: 9, video: 'v.mp4' };
    expect(videoContent({ ...base, width: 720, height: 1280, duration: 3.6 })).toMatchObject({ mode: 1, duration: 4 });
    expect(videoContent({ ...base, width: 1280, height: 720, duration: 0.2 })).toMatchObject({ mode: 0, duration: 0 });
  });

  it('a location without an address is named "地图选点"', () => {
    expect(locationContent({ lat: 31.2, lng: 121.5 }, '  ', '')).toEqual({ image: '', address: '', latitude: 31.2, longitude: 121.5, name: '地图选点' });
    expect(locationContent({ lat: 1, lng: 2 }, ' 外滩 ', 'k.jpg').name).toBe('外滩');
  });

  it('a sticker names its pack and item as numbers', () => {
    expect(stickerContent({ id: 2 }, { id: '7' as never, name: '哇' })).toEqual({ id: 2, itemId: 7, name: '哇', type: 0 });
  });
});

describe('WAV encoding', () => {
  it('writes the 44-byte header and clamped 16-bit samples', () => {
    const wav = new DataView(encodeWav(new Float32Array([0, 1, -1, 2, -2, 0.5]), 16000));
    const text = (at: number, n: number) => String.fromCharCode(...Array.from({ length: n }, (_, i) => wav.getUint8(at + i)));
    expect(text(0, 4)).toBe('RIFF');
    expect(wav.getUint32(4, true)).toBe(wav.byteLength - 8);
    expect(text(8, 8)).toBe('WAVEfmt ');
    expect([wav.getUint32(16, true), wav.getUint16(20, true), wav.getUint16(22, true)]).toEqual([16, 1, 1]);
    expect([wav.getUint32(24, true), wav.getUint32(28, true), wav.getUint16(32, true), wav.getUint16(34, true)]).toEqual([16000, 32000, 2, 16]);
    expect(text(36, 4)).toBe('data');
    expect(wav.getUint32(40, true)).toBe(12);
    const samples = Array.from({ length: 6 }, (_, i) => wav.getInt16(44 + i * 2, true));
    expect(samples).toEqual([0, 32767, -32768, 32767, -32768, 16383]);
  });
});

describe('voice recorder', () => {
  afterEach(() => vi.useRealTimers());

  /** A recorder over a fake microphone whose clip is `bytes` long; time is the test's. */
  function fakeEnv(bytes = 10, getUserMedia?: () => Promise<MediaStream>) {
    let now = 0;
    const stopped = vi.fn();
    class FakeRecorder {
      static isTypeSupported = (t: string) => t === 'audio/webm';
      state = 'inactive';
      mimeType: string;
      ondataavailable: ((e: { data: Blob }) => void) | null = null;
      onstop: (() => void) | null = null;
      constructor(_s: MediaStream, options?: { mimeType?: string }) {
        this.mimeType = options?.mimeType ?? '';
      }
      start() {
        this.state = 'recording';
      }
      stop() {
        this.state = 'inactive';
        this.ondataavailable?.({ data: new Blob([new Uint8Array(bytes)]) });
        this.onstop?.();
      }
    }
    const stream = { getTracks: () => [{ stop: stopped }] } as unknown as MediaStream;
    const env = {
      getUserMedia: getUserMedia ?? (async () => stream),
      MediaRecorder: FakeRecorder as unknown as typeof MediaRecorder,
      now: () => now,
    };
    return { env, stopped, advance: (ms: number) => (now += ms) };
  }

  it('a clip of 0.4 seconds is 1 second long, in the first supported type, and frees the microphone', async () => {
    const { env, stopped, advance } = fakeEnv();
    const recorder = new VoiceRecorder(env);
    await recorder.start(() => undefined);
    advance(400);
    const clip = await recorder.stop();
    expect(clip?.length).toBe(1);
    expect(clip?.blob.type).toBe('audio/webm');
    expect(stopped).toHaveBeenCalled();
    expect(voiceLength(2600)).toBe(3);
  });

  it('stops by itself after 60 seconds and hands the clip over', async () => {
    vi.useFakeTimers();
    const { env, advance } = fakeEnv();
    const onLimit = vi.fn();
    const recorder = new VoiceRecorder(env);
    await recorder.start(onLimit);
    advance(MAX_SECONDS * 1000);
    await vi.advanceTimersByTimeAsync(MAX_SECONDS * 1000);
    expect(onLimit).toHaveBeenCalledWith(expect.objectContaining({ length: 60 }));
    expect(recorder.recording).toBe(false);
  });

  it('drops a cancelled or empty recording', async () => {
    const cancelled = new VoiceRecorder(fakeEnv().env);
    await cancelled.start(() => undefined);
    cancelled.cancel();
    expect(await cancelled.stop()).toBeNull();
    const empty = new VoiceRecorder(fakeEnv(0).env);
    await empty.start(() => undefined);
    expect(await empty.stop()).toBeNull();
  });

  it('reports what went wrong with the microphone', async () => {
    await expect(new VoiceRecorder({ now: () => 0 }).start(() => undefined)).rejects.toThrow(VOICE_TEXT.unsupported);
    const denied = fakeEnv(1, async () => Promise.reject(Object.assign(new Error('x'), { name: 'NotAllowedError' })));
    await expect(new VoiceRecorder(denied.env).start(() => undefined)).rejects.toBeInstanceOf(VoiceError);
    expect(microphoneErrorText({ name: 'NotAllowedError' })).toBe('未获得麦克风权限，请在系统设置中允许访问麦克风');
    expect(microphoneErrorText({ name: 'NotFoundError' })).toBe('未检测到可用的麦克风设备');
    expect(microphoneErrorText(new Error('busy'))).toBe('录音失败，请稍后重试');
    expect(pickRecordingType(() => false)).toBe('');
    expect(pickRecordingType((t) => t.startsWith('audio/ogg'))).toBe('audio/ogg;codecs=opus');
  });
});
