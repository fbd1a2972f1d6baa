// What names people are shown under comes from the local store (the user's remarks, the groups' nicknames).
// It is read again with every reload of the conversation list, so that the list, the bubbles, the alerts and
// the calls of this window always name a person alike, also right after a login or an edit elsewhere.
import { store } from '@/store';
import { friendAliases, groupNicknames } from '@/features/shell/database';

export async function refreshNameBook(): Promise<void> {
  try {
    const [remarks, nicknames] = await Promise.all([friendAliases(), groupNicknames()]);
    store.commit('user/SET_ALIAS', remarks);
    store.commit('user/SET_GROUPNICKNAMES', nicknames);
  } catch {
    /* the user's store is not open yet: the names follow with the next reload */
  }
}
