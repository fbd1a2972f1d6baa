// The local bookkeeping of groups, their members and robots. A group leaves the store only by `remove` 1, so
// its history stays readable after leaving, removal or dissolution.
import { DisturbService, GroupRobotService, GroupService, MemberService, ReplyService, type Row } from '../db';

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const num = (v: unknown, fallback = 0) => (Number.isFinite(Number(v)) && v !== '' && v !== null ? Number(v) : fallback);

/** A member record with its declared columns typed: the server's record is outside input. */
function memberRow(record: Record<string, unknown>, groupId: number): Row {
  const createtime = num(record.createtime ?? record.createTime, Date.now());
  return {
    uid: num(record.uid),
    groupId: Number(groupId),
    name: text(record.name),
    alias: text(record.alias),
    type: num(record.type) === 1 ? 1 : 0,
    remove: 0,
    createtime,
    createTime: createtime,
  };
}

function robotRow(record: Record<string, unknown>, groupId: number): Row {
  return {
    ...record,
    id: num(record.id),
    groupId: Number(groupId),
    uid: num(record.uid),
    uuid: text(record.uuid),
    name: text(record.name),
    webhook: text(record.webhook),
    state: num(record.state),
    remove: 0,
  };
}

function groupFields(record: Record<string, unknown>): Row {
  return {
    id: num(record.id),
    uid: num(record.uid),
    name: text(record.name),
    notice: text(record.notice),
    state: num(record.state) === 1 ? 1 : 0,
    createtime: num(record.createtime ?? record.createTime),
  };
}

const list = (v: unknown) => (Array.isArray(v) ? (v as Record<string, unknown>[]) : []).filter((x) => x && typeof x === 'object');

/** `findGroups`: present groups; with text, every group whose name contains it. */
export function findGroups(search?: string): Promise<Row[]> {
  return GroupService.getTable(search ? { name: { like: `%${search}%` } } : { remove: 0 });
}

export async function findGroup(id: number): Promise<Row | null> {
  return (await GroupService.getTable({ id: Number(id) }))[0] ?? null;
}

/** `findMembers`: the group's members, owner first; with text, those whose name or group name contains it. */
export async function findMembers(groupId: number, search?: string): Promise<Row[]> {
  const members = await MemberService.getMemebers({ groupId: Number(groupId), remove: 0 });
  if (!search) return members;
  const needle = search.toLowerCase();
  return members.filter((m) => text(m.name).toLowerCase().includes(needle) || text(m.alias).toLowerCase().includes(needle));
}

export async function findMember(uid: number, groupId: number): Promise<Row | null> {
  return (await MemberService.getTable({ uid: Number(uid), groupId: Number(groupId) }))[0] ?? null;
}

export function findRobots(groupId: number, search?: string): Promise<Row[]> {
  const condition: Row = { groupId: Number(groupId), remove: 0 };
  if (search) condition.name = { like: `%${search}%` };
  return GroupRobotService.getTable(condition);
}

/**
 * `insertGroup`: a group already stored is present again and gets the record's members and robots; its other
 * fields stay (a rename arrives as its own event). A new group is stored whole, not muted by the user.
 */
export async function insertGroup(record: Record<string, unknown>): Promise<Row> {
  const fields = groupFields(record);
  const id = Number(fields.id);
  const existing = await findGroup(id);
  if (existing) await GroupService.editData(id, { remove: 0 });
  else await GroupService.insert([{ ...fields, remove: 0, disturb: 0 }]);
  await deleteGroupMember(id);
  await MemberService.insert(list(record.memberList).map((m) => memberRow(m, id)));
  await refreshGroupRobot(id, list(record.robotList));
  return (await findGroup(id)) ?? fields;
}

export async function deleteGroup(id: number): Promise<void> {
  await GroupService.editData(Number(id), { remove: 1 });
}

/** `joinGroupMember`: those people's records are replaced by the given ones. */
export async function joinGroupMember(records: Record<string, unknown>[], groupId: number): Promise<void> {
  const rows = records.map((r) => memberRow(r, groupId));
  if (!rows.length) return;
  await MemberService.delDataByIds({ groupId: Number(groupId), uid: { in: rows.map((r) => r.uid) } });
  await MemberService.insert(rows);
}

/** `deleteGroupMember`: those members, or all of the group's. */
export async function deleteGroupMember(groupId: number, uids?: number[]): Promise<void> {
  const condition: Row = { groupId: Number(groupId) };
  if (uids) condition.uid = { in: uids.map(Number) };
  await MemberService.delDataByIds(condition);
}

export async function refreshGroupRobot(groupId: number, robots: Record<string, unknown>[]): Promise<void> {
  await GroupRobotService.delDataByIds({ groupId: Number(groupId) });
  await GroupRobotService.insert(robots.map((r) => robotRow(r, groupId)));
}

export const editLocalGroupName = (id: number, name: string) => GroupService.editData(Number(id), { name });
export const editLocalGroupNotice = (id: number, notice: string) => GroupService.editData(Number(id), { notice });

/** `editGroupLeader`: the group's owner and every member's type follow the new owner. */
export async function editGroupLeader(id: number, uid: number): Promise<void> {
  await GroupService.editData(Number(id), { uid: Number(uid) });
  await MemberService.editDatas({ groupId: Number(id), type: 1 }, { type: 0 });
  await MemberService.editDatas({ groupId: Number(id), uid: Number(uid) }, { type: 1 });
}

/** `setGroupDisabed`: the all-members mute on the group and on its conversation. */
export async function setGroupDisabed(id: number, state: 0 | 1): Promise<void> {
  await GroupService.editData(Number(id), { state });
  await ReplyService.editDatas({ type: 'group', sender: Number(id) }, { state });
}

/** `setGroupDisturb`: the do-not-disturb entry, and the mark on the group and its conversation. */
export async function setGroupDisturb(id: number, value: 0 | 1): Promise<void> {
  const entry = { targetId: Number(id), type: 2 };
  await DisturbService.delDataByIds(entry);
  if (value) await DisturbService.insert([entry]);
  await GroupService.editData(Number(id), { disturb: value });
  await ReplyService.editDatas({ type: 'group', sender: Number(id) }, { disturb: value });
}

export async function setMemberAlias(uid: number, groupId: number, alias: string): Promise<void> {
  await MemberService.editDatas({ uid: Number(uid), groupId: Number(groupId) }, { alias });
}

/** The group's conversation entry, or null. */
export async function groupReply(id: number): Promise<Row | null> {
  return (await ReplyService.getTable({ type: 'group', sender: Number(id) }))[0] ?? null;
}
