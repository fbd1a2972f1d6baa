// The chat view's list of messages: pages of 20 prepended oldest-first, the jump window around a found message,
// the "at the bottom" test, and merging a message announced on the bus. The list is kept oldest at the top.

export const PAGE_SIZE = 20;

/** A jump loads everything from this many row ids below the target to the newest. */
const JUMP_WINDOW = 10;

interface ListedMessage {
  id?: number;
  messageId?: number;
}

/** Lower bound (exclusive) of the row ids a jump to `showId` loads. */
export function jumpLowerBound(showId: number): number {
  return Number(showId) - JUMP_WINDOW;
}

/**
 * Prepends a page that the store returned newest first. `firstId` becomes the oldest row id shown, the cursor of
 * the next page (unchanged when the page is empty).
 */
export function prependPage<T extends ListedMessage>(shown: readonly T[], pageNewestFirst: readonly T[], firstId: number) {
  const page = [...pageNewestFirst].reverse();
  const ids = page.map((m) => Number(m.id)).filter(Number.isFinite);
  return { messages: [...page, ...shown], firstId: ids.length ? Math.min(...ids) : firstId };
}

/** Whether scrolling to the top loads another page. */
export function canLoadOlder(firstId: number, page: number, status: number): boolean {
  return Number(firstId) !== 0 && Number(page) < Number(status) - 1;
}

/** How far above the end of the list the view still counts as at the bottom (pixels). */
const BOTTOM_SLACK = 20;

/**
 * Whether the view is at the bottom: the end of the list's content (its padding included) is within
 * `BOTTOM_SLACK` pixels of the view's lower edge.
 */
export function isScrolledToBottom(scrollHeight: number, scrollTop: number, viewHeight: number): boolean {
  return scrollHeight - (scrollTop + viewHeight) <= BOTTOM_SLACK;
}

/** Finds a shown message by its row id. */
export function findMessageIndex(shown: readonly ListedMessage[], rowId: number): number {
  return shown.findIndex((m) => Number(m.id) === Number(rowId));
}

/**
 * The shown copy of a message: the same row, or failing that the same server id. A row id is never compared
 * with a server id: they come from different counters and may coincide.
 */
function findShownCopy(shown: readonly ListedMessage[], message: ListedMessage): number {
  const at = findMessageIndex(shown, Number(message.id));
  if (at >= 0 || !Number(message.messageId)) return at;
  return shown.findIndex((m) => Number(m.messageId) === Number(message.messageId));
}

/**
 * Puts a message announced for the open conversation into the list: replaced in place when shown (reset 1 moves
 * it to the end), appended when new. `scroll` says whether the view should follow it down.
 */
export function mergeMessage<T extends ListedMessage>(
  shown: readonly T[],
  message: T,
  reset: number | undefined,
  atBottom: boolean,
): { messages: T[]; scroll: boolean } {
  const found = findShownCopy(shown, message);
  const at = found >= 0 ? found : undefined;
  const messages = [...shown];
  if (at !== undefined && reset !== 1) messages[at] = message;
  else {
    if (at !== undefined) messages.splice(at, 1);
    messages.push(message);
  }
  const scroll = reset === 1 || (reset !== 2 && atBottom);
  return { messages, scroll };
}

/** The footer of the server-side history panel. */
export function historyFooter(state: { loading: boolean; count: number; ended: boolean }): string {
  if (state.count === 0) return state.loading ? '数据加载中...' : '暂无漫游数据';
  return state.ended ? '到底了~~' : ' 正在加载~~ ';
}

/** A history batch shorter than a page ends the list. */
export function historyEnded(batchSize: number): boolean {
  return batchSize < PAGE_SIZE;
}
