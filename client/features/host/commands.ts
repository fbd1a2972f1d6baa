// Typed wrappers of the host's own commands.
import { invoke, type ProgressChannel } from './bridge';

export const setTrayFlash = (flashing: boolean) => invoke<null>('set_tray_flash', { flashing });

/** Plays the message chime through the system's command-line player (when the page may not play audio). */
export const playMessageSound = () => invoke<null>('play_message_sound');

/** Starts the ring tone of an incoming call; `stopCallSound` ends it. */
export const playCallSound = () => invoke<null>('play_call_sound');

export const stopCallSound = () => invoke<null>('stop_call_sound');

/** The remembered login kept in the system keyring: the phone and the MD5 digest of the password. */
interface LoginCredentials {
  phone: string;
  digest: string;
}

export const saveLoginCredentials = (credentials: LoginCredentials) =>
  invoke<null>('save_login_credentials', { phone: credentials.phone, digest: credentials.digest });

/** `null` when nothing is remembered. */
export const loadLoginCredentials = () => invoke<LoginCredentials | null>('load_login_credentials');

export const clearLoginCredentials = () => invoke<null>('clear_login_credentials');

/** Closes every child web view of the in-app browser, in any window. */
export const closeBrowserWebviews = () => invoke<null>('close_browser_webviews');

/** What `check_for_update` answers. */
export interface UpdateCheckResult {
  current_version: string;
  latest_version: string;
  available: boolean;
  notes: string;
  url: string | null;
  /** The installer's announced SHA-256; null when it has none and so cannot be verified. */
  sha256: string | null;
  published_at: string | null;
}

export const checkForUpdate = (manifestUrl: string) => invoke<UpdateCheckResult>('check_for_update', { manifestUrl });

/** Resolves with the saved installer's path; rejects with a text containing "CANCELLED" after a cancellation. */
export const downloadUpdate = (url: string, fileName: string, onEvent: ProgressChannel) =>
  invoke<string>('download_update', { url, fileName, onEvent });

export const cancelUpdateDownload = () => invoke<null>('cancel_update_download');
