// The conversation list: order, header, highlighting, click target and the group avatar grid.
import type { RoutePath } from './reply-rules';

interface ListReply {
  sender?: number;
  action?: string;
  type?: string;
  top?: number;
  updatetime?: number;
  name?: string;
  alias?: string;
}

export function listHeader(count: number): string {
  return count > 0 ? `${count} 个会话` : '暂无会话';
}

export const EMPTY_LIST_TEXT = '空无一人，快找个人聊聊吧~';

/** The title of a row: the remark name, else the name. */
export function replyTitle(r: ListReply): string {
  return r.alias || r.name || '';
}

export function isActiveReply(r: ListReply, route: RoutePath | null | undefined): boolean {
  return !!route && String(route.id) === String(r.sender) && String(route.action) === String(r.action);
}

/** Where a click on a row goes: service accounts have their own chat route. */
export function replyRoute(r: ListReply): { name: 'microChat' | 'groupChat'; query: { id: string; action: string } } {
  const query = { id: String(r.sender ?? ''), action: String(r.action ?? '') };
  return { name: r.type === 'official' ? 'microChat' : 'groupChat', query };
}

/** The members drawn in a group's composite avatar: owner first, at most 9. */
export function groupAvatarMembers<T extends { type?: number }>(members: readonly T[]): T[] {
  const owners = members.filter((m) => Number(m.type) === 1);
  const others = members.filter((m) => Number(m.type) !== 1);
  return [...owners, ...others].slice(0, 9);
}

/** Avatars per row in the composite: three when more than 4, two for 2 to 4, one alone. */
export function groupAvatarColumns(count: number): number {
  if (count > 4) return 3;
  if (count >= 2) return 2;
  return 1;
}
