// The people the user can reach and how: a friend (Friends), a friend who is also a colleague (Boths), a
// colleague only (OrgRelations), or a stranger. Every friend, both and colleague also has a Users record, which
// the views and the message names read.
import { BothService, DisturbService, FriendService, OrgRelationService, ReplyService, UserService, type Row } from '../db';
import { readTogether } from '../db/together';

export type Relation = 'me' | 'friend' | 'both' | 'colleague' | 'stranger';

/** A user record as the server gives it (`/user/{uid}`, `/user/find/{phone}`). */
export interface Person {
  id: number;
  name: string;
  alias?: string;
  motto?: string;
  telephone?: string;
  email?: string;
  gender?: number;
  organizationId?: number;
  organizationName?: string;
  departName?: string;
  title?: string;
  remove?: number;
  disturb?: number;
}

const text = (v: unknown) => (typeof v === 'string' ? v : v === undefined || v === null ? undefined : String(v));
const num = (v: unknown) => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? undefined : Number(v));

/**
 * The record with its declared columns typed as the store wants them. A record from the server is outside input:
 * a gender sent as text would otherwise make the store refuse the whole row.
 */
function personRow(record: Record<string, unknown>): Row {
  const row: Row = { ...record, id: Number(record.id), name: text(record.name) ?? '' };
  for (const key of ['alias', 'motto', 'telephone', 'email', 'organizationName', 'departName', 'title']) {
    if (record[key] === undefined) delete row[key];
    else row[key] = text(record[key]) ?? '';
  }
  for (const key of ['gender', 'organizationId', 'remove', 'disturb']) {
    const value = num(record[key]);
    if (value === undefined) delete row[key];
    else row[key] = value;
  }
  return row;
}

/** `findUser`: the Users record with that id, or an empty record. */
export async function findUser(id: number): Promise<Row> {
  return (await UserService.getTable({ id: Number(id) }))[0] ?? {};
}

/** `findFriends`: present Users records; with text, those whose name or alias contains it; with ids, those. */
export function findFriends(search?: string, ids?: number[]): Promise<Row[]> {
  const condition: Row = { remove: 0 };
  if (ids) condition.id = { in: ids.map(Number) };
  if (search) condition.name = { like: `%${search}%` };
  if (search) condition.or = { remove: 0, alias: { like: `%${search}%` }, ...(ids ? { id: condition.id } : {}) };
  return UserService.getTable(condition);
}

/** Which of the three tables holds the person, read in one turn of the store. */
export async function relationOf(id: number, userId?: number): Promise<Relation> {
  if (userId !== undefined && Number(id) === Number(userId)) return 'me';
  const condition = { id: Number(id) };
  const [friend, both, colleague] = await readTogether(['Friends', 'Boths', 'OrgRelations'], (read) =>
    Promise.all([read.total('Friends', condition), read.total('Boths', condition), read.total('OrgRelations', condition)]),
  );
  if (both) return 'both';
  if (friend) return 'friend';
  if (colleague) return 'colleague';
  return 'stranger';
}

export const isFriendly = (r: Relation) => r === 'friend' || r === 'both';
export const canWrite = (r: Relation) => r === 'friend' || r === 'both' || r === 'colleague';

/**
 * `insertFriend`: a colleague who becomes a friend moves from OrgRelations to Boths and keeps the
 * organization; anyone else goes to Friends. Either way the Users record is present again.
 */
export async function insertFriend(id: number, record: Record<string, unknown>): Promise<Row> {
  const row = personRow({ ...record, id, remove: 0, disturb: 0 });
  const [colleague] = await OrgRelationService.getTable({ id: Number(id) });
  if (colleague) {
    if (colleague.organizationId !== undefined) row.organizationId = colleague.organizationId;
    await OrgRelationService.delDataById(Number(id));
    await BothService.insert([row]);
  } else {
    await FriendService.insert([row]);
  }
  await UserService.insert([row]);
  return row;
}

/**
 * `deleteLocalFriend`: a friend who is also a colleague stays a colleague (and stays present in Users);
 * a plain friend is gone and its Users record is marked removed.
 */
export async function deleteLocalFriend(id: number): Promise<void> {
  const [both] = await BothService.getTable({ id: Number(id) });
  if (both) {
    await BothService.delDataById(Number(id));
    await OrgRelationService.insert([both]);
    return;
  }
  await FriendService.delDataById(Number(id));
  await UserService.editData(Number(id), { remove: 1 });
}

/** `setUserAlias`: the remark name on the Users record, and on the relation row so a reload keeps it. */
export async function setUserAlias(id: number, alias: string): Promise<void> {
  await UserService.editData(Number(id), { alias });
  await FriendService.editData(Number(id), { alias });
  await BothService.editData(Number(id), { alias });
}

/** Do-not-disturb for one person: the mark on their Users record and conversation, and the Disturbs entry. */
export async function setPersonDisturb(id: number, value: 0 | 1): Promise<void> {
  const entry = { targetId: Number(id), type: 1 };
  await DisturbService.delDataByIds(entry);
  if (value) await DisturbService.insert([entry]);
  await UserService.editData(Number(id), { disturb: value });
  await ReplyService.editDatas({ type: 'chat', sender: Number(id) }, { disturb: value });
}

/** `editUserNameMotto`: name and motto on the Users, Friends and Boths records of that id. */
export async function editUserNameMotto(id: number, record: { name?: unknown; motto?: unknown }): Promise<void> {
  const values: Row = {};
  if (typeof record.name === 'string' && record.name) values.name = record.name;
  if (typeof record.motto === 'string') values.motto = record.motto;
  if (!Object.keys(values).length) return;
  for (const service of [UserService, FriendService, BothService]) await service.editData(Number(id), values);
}
