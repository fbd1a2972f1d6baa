// The chat view can be shown before the window has opened the user's local store (a reload straight into a
// chat); its reads wait for the store instead of failing.
import { currentDb } from '@/core/db';

export async function whenStoreReady(timeoutMs = 15_000): Promise<boolean> {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      currentDb();
      return true;
    } catch {
      if (Date.now() > until) return false;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}
