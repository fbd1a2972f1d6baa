// What the members grid shows: at most 19 members until expanded, each under their shown name.
import type { Row } from '@/core/db';
import { shownName, type NameMap } from '@/core/contacts/shown-name';

const MEMBERS_SHOWN = 19;

export function visibleMembers<T>(members: readonly T[], expanded: boolean): { list: T[]; more: boolean } {
  const more = members.length > MEMBERS_SHOWN;
  return { list: expanded || !more ? [...members] : members.slice(0, MEMBERS_SHOWN), more };
}

export function memberLabel(member: Row, aliasMap: NameMap = {}): string {
  return shownName(member.uid, member.name, aliasMap, { [String(member.uid)]: member.alias as string | undefined });
}
