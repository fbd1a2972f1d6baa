// The ring tone and the hang-up tone of the call window, played by the page, and the ring tone by the host's
// player when the page may not play audio.
import { isInDesktopHost, playCallSound, stopCallSound } from '@/features/host';
import { isSoundEnabled } from '@/features/alerts/settings';
import callTone from './assets/call.mp3';
import closeTone from './assets/close.wav';

const TONE_DELAY_MS = 500;
let audio: HTMLAudioElement | null = null;
let pending: ReturnType<typeof setTimeout> | undefined;

function element(): HTMLAudioElement {
  audio ??= new Audio();
  return audio;
}

function stopHost(): void {
  if (isInDesktopHost()) void stopCallSound().catch(() => undefined);
}

function silence(): HTMLAudioElement {
  clearTimeout(pending);
  const a = element();
  a.pause();
  stopHost();
  return a;
}

/** Whether the user's sound settings let this kind of call ring. */
function mayRing(kind: string): boolean {
  if (kind.includes('video')) return isSoundEnabled('video');
  if (kind.includes('voice')) return isSoundEnabled('voice');
  return true;
}

export function ring(kind: string): void {
  if (!mayRing(kind)) return;
  const a = silence();
  a.src = callTone;
  a.loop = true;
  pending = setTimeout(() => {
    a.play().catch(() => {
      console.warn('WebView 通话铃声播放失败，回退原生音频');
      if (isInDesktopHost()) void playCallSound().catch(() => console.warn('原生通话铃声播放失败'));
    });
  }, TONE_DELAY_MS);
}

/** Stops the ringtone. */
export function stopRing(): void {
  silence();
}

/** Played whatever the sound settings say. */
export function hangupTone(): void {
  const a = silence();
  a.src = closeTone;
  a.loop = false;
  pending = setTimeout(() => void a.play().catch(() => console.warn('挂断提示音播放失败')), TONE_DELAY_MS);
}
