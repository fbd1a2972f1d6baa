// Alt+Up / Alt+Down open the previous / next conversation of the list; with Shift, the previous / next one with
// unread messages (a muted conversation's count does not show, so it is not one of them).
import { onBeforeUnmount, onMounted } from 'vue';
import type { Router } from 'vue-router';
import type { Store } from 'vuex';
import type { RootState } from '@/store';
import { isActiveReply, replyRoute } from '@/core/conversations/list';
import { rowBadge } from '@/core/conversations/badges';
import { neighbour } from '@/core/switcher/neighbour';

export function useConversationKeys(store: Store<RootState>, router: Router) {
  function onKey(event: KeyboardEvent) {
    if (!event.altKey || event.ctrlKey || event.metaKey || event.isComposing) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const list = (store.state.user.replyList ?? []) as Array<Record<string, any>>;
    const current = list.findIndex((r) => isActiveReply(r, store.state.user.routePath));
    const step = event.key === 'ArrowUp' ? -1 : 1;
    const next = neighbour(list, current, step, event.shiftKey ? (r) => rowBadge(r) > 0 : undefined);
    if (next) void router.push(replyRoute(next));
  }
  onMounted(() => window.addEventListener('keydown', onKey));
  onBeforeUnmount(() => window.removeEventListener('keydown', onKey));
}
