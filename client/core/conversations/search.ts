// The side panel's message search: the wait after typing, the hit line and where a hit opens.
import { Action } from '../protocol/codes';

/** Searching starts this long after the last key. */
export const SEARCH_DEBOUNCE_MS = 500;

export const NO_RESULTS_TEXT = '暂无数据';

/** The line under a conversation that has hits. */
export function searchHitsLine(count: number, text: string): string {
  return `${count}条与“${text}”有关的聊天记录`;
}

/**
 * The route a chosen hit opens when its conversation is not already shown. The system channel keeps its own
 * action "2" (taking "3" for it would open a group that does not exist).
 */
export function hitRoute(reply: { type?: string; sender?: number; action?: string }): {
  name: 'microChat' | 'groupChat';
  query: { id: string; action: string };
} {
  if (reply.type === 'official') return { name: 'microChat', query: { id: String(reply.sender), action: String(reply.action) } };
  const action = reply.type === 'chat' ? Action.ChatMessage : reply.type === 'system' ? Action.SystemMessage : Action.GroupMessage;
  return { name: 'groupChat', query: { id: String(reply.sender), action } };
}
