// Forgetting the session on this device. The user's local store is closed first; a store that fails to close
// must not keep the session alive, so the token, the user and the per-user lists are forgotten either way.
import type { Store } from 'vuex';
import type { RootState } from '@/store';
import { closeUserDatabase } from './database';

export async function forgetSession(store: Store<RootState>): Promise<void> {
  await closeUserDatabase().catch(() => undefined);
  await store.dispatch('user/resetToken');
}
