// What every message row needs to know about the person reading it: who they are (their own messages sit on the
// right, a mention of them stands out) and the names they gave people. The chat and the service-account chat
// hand it to each MessageItem as it is.
import { computed, type ComputedRef } from 'vue';
import { useStore } from 'vuex';
import type { RootState } from '@/store';

export interface MessageReader {
  userId: number;
  userName: string;
  aliasMap: Record<string, string>;
  memberAlias: Record<string, string>;
}

export function useMessageReader(): ComputedRef<MessageReader> {
  const store = useStore<RootState>();
  return computed(() => ({
    userId: Number(store.state.user.user?.id ?? 0),
    userName: String(store.state.user.user?.name ?? ''),
    aliasMap: store.state.user.aliasMap,
    memberAlias: store.state.user.memberAlias,
  }));
}
