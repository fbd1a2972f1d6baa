// Everything the quick switcher can open, read from the conversation list and the local store.
import { BothService, FriendService, GroupService, OfficialService, UserService, type Row } from '@/core/db';
import { target, type Party, type SwitchTarget, type TargetKind } from '@/core/switcher/find';

const live = (r: Row) => Number(r.remove) !== 1;

export async function switchTargets(conversations: readonly Row[]): Promise<SwitchTarget[]> {
  const [friends, both, users, groups, officials] = await Promise.all([
    FriendService.getTable(),
    BothService.getTable(),
    UserService.getTable(),
    GroupService.getTable(),
    OfficialService.getTable(),
  ]);
  const byId = new Map(users.map((u) => [Number(u.id), u as Party]));
  const userById = { get: (id: number) => byId.get(id) };
  const kinds = new Set<TargetKind>(['chat', 'group', 'official', 'system']);
  const fromList = conversations
    .filter((r) => kinds.has(r.type as TargetKind))
    .map((r) => target(r.type as TargetKind, { id: Number(r.sender), name: r.name, alias: r.alias }, '会话', r.type === 'chat' ? userById.get(Number(r.sender)) : undefined));
  return [
    ...fromList,
    ...[...friends, ...both].filter(live).map((f) => target('chat', f as never, '好友', userById.get(Number(f.id)))),
    ...groups.filter(live).map((g) => target('group', g as never, '群组')),
    ...officials.filter(live).map((o) => target('official', o as never, '服务号')),
  ];
}

/** The route that opens a target: service accounts have their own chat route. */
export function targetRoute(t: SwitchTarget) {
  return { name: t.kind === 'official' ? 'microChat' : 'groupChat', query: { id: String(t.id), action: t.action } };
}
