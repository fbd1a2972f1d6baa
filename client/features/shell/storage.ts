// Thin wrapper over the web view's local storage. Values are text; a storage that refuses (private mode, quota)
// must not break the caller, so failures read as "absent" and writes are dropped.

export const Storage = {
  set(key: string, value: string): void {
    try {
      localStorage.setItem(key, value);
    } catch {
      /* storage unavailable: nothing to keep */
    }
  },
  get(key: string): string | null {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  del(key: string): void {
    try {
      localStorage.removeItem(key);
    } catch {
      /* nothing to remove */
    }
  },
  /** Reads a JSON value; unreadable text counts as absent. */
  getJSON<T>(key: string): T | null {
    const text = Storage.get(key);
    if (text === null) return null;
    try {
      return JSON.parse(text) as T;
    } catch {
      return null;
    }
  },
};
