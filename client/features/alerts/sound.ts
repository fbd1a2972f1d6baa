// The message chime: at most one per 700 ms, played by the page, and by the host's player when the page may not
// play audio (no user gesture yet, audio blocked).
import { isInDesktopHost, playMessageSound as playHostMessageSound } from '@/features/host';
import { isSoundEnabled } from './settings';

const CHIME_SOURCE = '/assets/msg.07c33432.mp3';
const CHIME_DEBOUNCE_MS = 700;

let chime: HTMLAudioElement | null = null;
let lastChime = 0;

/** Plays the chime in the page; resolves when playback starts, rejects when the page refuses. */
async function playWebMessageSound(): Promise<void> {
  if (!chime) {
    chime = new Audio(CHIME_SOURCE);
    chime.volume = 1;
    chime.preload = 'auto';
  }
  chime.currentTime = 0;
  await chime.play();
}

interface ChimeDeps {
  now: () => number;
  playWeb: () => Promise<void>;
  playHost: () => Promise<unknown>;
  inHost: () => boolean;
}

const defaultDeps: ChimeDeps = {
  now: () => Date.now(),
  playWeb: playWebMessageSound,
  playHost: playHostMessageSound,
  inHost: isInDesktopHost,
};

/** Resolves once the chime was started (or skipped); never rejects. */
export async function playMessageSound(deps: ChimeDeps = defaultDeps): Promise<void> {
  if (!isSoundEnabled('message')) return;
  const now = deps.now();
  if (now - lastChime < CHIME_DEBOUNCE_MS) return;
  lastChime = now;
  try {
    await deps.playWeb();
  } catch {
    console.warn('WebView 消息提示音播放失败');
    if (!deps.inHost()) return;
    await deps.playHost().catch(() => console.warn('原生消息提示音播放失败'));
  }
}

/** Only for tests: forget the last chime. */
export function resetChimeForTests(): void {
  lastChime = 0;
}
