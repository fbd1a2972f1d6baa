// Keeps the message list at its newest message while the reader is there: new rows, pictures that finish
// loading after they were put in, and a list that changes height all take the view down with them. A reader
// who scrolled up keeps their place and is told how many messages arrived below.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue';
import { isScrolledToBottom } from '@/core/view/paging';

export function useListFollow(list: Ref<HTMLElement | null>, rows: Ref<HTMLElement | null>) {
  /** The reader is at the end of the list: growth below is followed. */
  const pinned = ref(true);
  /** Messages from others that arrived below while the reader was scrolled up. */
  const unseen = ref(0);
  let observer: ResizeObserver | undefined;

  /** Reads where the reader is; called on every scroll and right after the view scrolled itself. */
  function measure() {
    const el = list.value;
    if (!el) return;
    pinned.value = isScrolledToBottom(el.scrollHeight, el.scrollTop, el.clientHeight);
    if (pinned.value) unseen.value = 0;
  }

  function toBottom() {
    const el = list.value;
    if (el) el.scrollTop = el.scrollHeight;
    pinned.value = true;
    unseen.value = 0;
  }

  /** Messages from someone else were added at the end (several when they landed in one update). */
  function arrived(count = 1) {
    if (!pinned.value) unseen.value += count;
  }

  onMounted(() => {
    // Layout changes (a picture that loaded, a quote bar above the editor, a resized window) come after the
    // scroll that followed the new row; while pinned the view goes down with them.
    observer = new ResizeObserver(() => pinned.value && toBottom());
    if (rows.value) observer.observe(rows.value);
    if (list.value) observer.observe(list.value);
  });
  onBeforeUnmount(() => observer?.disconnect());

  return { pinned, unseen, measure, toBottom, arrived };
}
