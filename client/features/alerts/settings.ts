// The user's alert settings in local storage: which sounds play and whether desktop notifications show.
import { Storage } from '@/features/shell/storage';

export const SOUNDS_KEY = 'ovix_notification_sounds';
export const NOTIFICATIONS_KEY = 'desktop_notifications_enabled';

export type SoundKind = 'message' | 'voice' | 'video';
type SoundSettings = Record<SoundKind, boolean>;

const DEFAULTS: SoundSettings = { message: true, voice: true, video: true };

/** The stored sound switches over the defaults; unreadable text gives the defaults. */
export function readSettings(): SoundSettings {
  const stored = Storage.getJSON<unknown>(SOUNDS_KEY);
  const out = { ...DEFAULTS };
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
    for (const kind of Object.keys(DEFAULTS) as SoundKind[]) {
      if (kind in stored) out[kind] = (stored as Record<string, unknown>)[kind] !== false;
    }
  }
  return out;
}

export function isSoundEnabled(kind: SoundKind): boolean {
  return readSettings()[kind];
}

export function setSoundEnabled(kind: SoundKind, value: boolean): void {
  Storage.set(SOUNDS_KEY, JSON.stringify({ ...readSettings(), [kind]: Boolean(value) }));
}

/** Enabled unless the stored value is the JSON false. */
export function notificationsEnabled(): boolean {
  const text = Storage.get(NOTIFICATIONS_KEY);
  if (text === null || text === '') return true;
  try {
    return JSON.parse(text) !== false;
  } catch {
    return text !== 'false';
  }
}

export function setNotificationsEnabled(value: boolean): void {
  Storage.set(NOTIFICATIONS_KEY, JSON.stringify(Boolean(value)));
}
