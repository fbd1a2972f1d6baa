// The voice recorder: microphone capture with MediaRecorder, a 60-second cap after which the clip is sent by
// itself, and the clip turned into 16 kHz mono WAV (or left as recorded when that fails).
import { voiceLength } from './content';
import { encodeWav, VOICE_SAMPLE_RATE } from './wav';

export const MAX_SECONDS = 60;

export const VOICE_TEXT = {
  unsupported: '当前环境不支持录音',
  denied: '未获得麦克风权限，请在系统设置中允许访问麦克风',
  noDevice: '未检测到可用的麦克风设备',
  failed: '录音失败，请稍后重试',
  sending: '语音发送中',
  sendFailed: '语音发送失败，请稍后重试',
};

const PREFERRED_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg;codecs=opus'];

/** The first recording type the recorder supports, or "" for its default. */
export function pickRecordingType(isTypeSupported: (type: string) => boolean): string {
  return PREFERRED_TYPES.find((t) => isTypeSupported(t)) ?? '';
}

/** What to tell the user when the microphone could not be opened. */
export function microphoneErrorText(error: unknown): string {
  const name = (error as { name?: string } | null)?.name ?? '';
  if (name === 'NotAllowedError' || name === 'SecurityError' || name === 'PermissionDeniedError') return VOICE_TEXT.denied;
  if (name === 'NotFoundError' || name === 'DevicesNotFoundError' || name === 'OverconstrainedError') return VOICE_TEXT.noDevice;
  return VOICE_TEXT.failed;
}

export interface VoiceClip {
  blob: Blob;
  /** Whole seconds, at least 1. */
  length: number;
}

interface RecorderEnv {
  getUserMedia?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  MediaRecorder?: typeof MediaRecorder;
  now: () => number;
}

function browserEnv(): RecorderEnv {
  const devices = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: devices?.getUserMedia ? (c) => devices.getUserMedia(c) : undefined,
    MediaRecorder: typeof MediaRecorder !== 'undefined' ? MediaRecorder : undefined,
    now: () => Date.now(),
  };
}

export class VoiceError extends Error {}

export class VoiceRecorder {
  private recorder: MediaRecorder | null = null;
  private stream: MediaStream | null = null;
  private chunks: Blob[] = [];
  private startedAt = 0;
  private cancelled = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private finished: Promise<VoiceClip | null> | null = null;

  constructor(private readonly env: RecorderEnv = browserEnv()) {}

  get recording(): boolean {
    return this.recorder !== null;
  }

  /**
   * Opens the microphone and starts recording. `onLimit` receives the clip when the 60 seconds run out.
   * Rejects with a VoiceError carrying the text to show.
   */
  async start(onLimit: (clip: VoiceClip | null) => void): Promise<void> {
    const Recorder = this.env.MediaRecorder;
    if (!this.env.getUserMedia || !Recorder) throw new VoiceError(VOICE_TEXT.unsupported);
    if (this.recorder) return;
    let stream: MediaStream;
    try {
      stream = await this.env.getUserMedia({ audio: true });
    } catch (e) {
      throw new VoiceError(microphoneErrorText(e));
    }
    const mimeType = pickRecordingType((t) => Recorder.isTypeSupported?.(t) ?? false);
    let recorder: MediaRecorder;
    try {
      recorder = new Recorder(stream, mimeType ? { mimeType } : undefined);
    } catch {
      stream.getTracks().forEach((t) => t.stop());
      throw new VoiceError(VOICE_TEXT.failed);
    }
    this.stream = stream;
    this.recorder = recorder;
    this.chunks = [];
    this.cancelled = false;
    this.finished = new Promise((resolve) => {
      recorder.ondataavailable = (e) => e.data?.size && this.chunks.push(e.data);
      recorder.onstop = () => resolve(this.collect(recorder.mimeType || mimeType));
    });
    recorder.start();
    this.startedAt = this.env.now();
    this.timer = setTimeout(() => void this.stop().then(onLimit), MAX_SECONDS * 1000);
  }

  private collect(type: string): VoiceClip | null {
    const length = voiceLength(this.env.now() - this.startedAt);
    const blob = new Blob(this.chunks, { type: type || 'audio/webm' });
    this.release();
    return this.cancelled || blob.size === 0 ? null : { blob, length };
  }

  private release() {
    clearTimeout(this.timer);
    this.stream?.getTracks().forEach((t) => t.stop());
    this.stream = null;
    this.recorder = null;
    this.chunks = [];
  }

  /** Stops and answers the clip; null when nothing was recorded. */
  stop(): Promise<VoiceClip | null> {
    const recorder = this.recorder;
    const finished = this.finished;
    if (!recorder || !finished) return Promise.resolve(null);
    this.finished = null;
    clearTimeout(this.timer);
    if (recorder.state !== 'inactive') recorder.stop();
    return finished;
  }

  /** Stops and drops the recording. */
  cancel(): void {
    this.cancelled = true;
    void this.stop();
  }
}

/** The clip as 16 kHz mono 16-bit WAV; the recorded clip itself when the page cannot convert it. */
export async function toWav(clip: Blob): Promise<Blob> {
  try {
    const bytes = await clip.arrayBuffer();
    const context = new AudioContext();
    let decoded: AudioBuffer;
    try {
      decoded = await context.decodeAudioData(bytes);
    } finally {
      void context.close();
    }
    const frames = Math.max(1, Math.ceil(decoded.duration * VOICE_SAMPLE_RATE));
    const offline = new OfflineAudioContext(1, frames, VOICE_SAMPLE_RATE);
    const source = offline.createBufferSource();
    source.buffer = decoded;
    source.connect(offline.destination);
    source.start();
    const rendered = await offline.startRendering();
    return new Blob([encodeWav(rendered.getChannelData(0))], { type: 'audio/wav' });
  } catch {
    return clip;
  }
}
