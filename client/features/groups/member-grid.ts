// What the members grid shows: at most 19 members until expanded, each under their group name, else the
// user's remark name for them, else their own name.
import type { Row } from '@/core/db';

export const MEMBERS_SHOWN = 19;

export function visibleMembers<T>(members: readonly T[], expanded: boolean): { list: T[]; more: boolean } {
  const more = members.length > MEMBERS_SHOWN;
  return { list: expanded || !more ? [...members] : members.slice(0, MEMBERS_SHOWN), more };
}

export function memberLabel(member: Row, aliasMap: Record<string, string> = {}): string {
  return String(member.alias || aliasMap[String(member.uid)] || member.name || '');
}
