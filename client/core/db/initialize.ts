// Bulk load of the account snapshot into the store. Unlike `BaseTable.insert`, a load is all or nothing per
// table: one bad row fails the load instead of being skipped quietly.
import { withDb } from './database';
import { rowProblem, storableRow, withDeclaredNumbers, type Row } from './rows';
import { tableSchema } from './schema';

/** Table names used with the bulk loader. */
export const Keys = {
  Users: 'Users',
  Friends: 'Friends',
  OrgRelations: 'OrgRelations',
  Boths: 'Boths',
  Organizations: 'Organizations',
  Departments: 'Departments',
  DepartmentMembers: 'DepartmentMembers',
  Officials: 'Officials',
  OfficialMenus: 'OfficialMenus',
  Messages: 'Messages',
  Replys: 'Replys',
  Disturbs: 'Disturbs',
  Groups: 'Groups',
  Members: 'Members',
  GroupRobots: 'GroupRobots',
  Emoticons: 'Emoticons',
  EmoticonItems: 'EmoticonItems',
  MomentPermision: 'MomentPermision',
} as const;

export class Initialize {
  getTable(tableName: string): Promise<Row[]> {
    return withDb((db) => db.enqueue(() => db.tableOf(tableName).toArray()));
  }

  /** Upserts every row or none. */
  insert(rows: Row[], tableName: string): Promise<void> {
    if (!rows?.length) return Promise.resolve();
    return withDb((db) =>
      db.enqueue(async () => {
        const prepared = prepareRows(rows, tableName);
        const table = db.tableOf(tableName);
        await db.transaction('rw', table, () => table.bulkPut(prepared));
      }),
    );
  }

  /**
   * Empties the tables and loads them with the given rows, all or nothing: a bad row leaves every table as it
   * was rather than empty.
   */
  replace(tables: Array<[string, Row[]]>): Promise<void> {
    return withDb((db) => db.enqueue(async () => {
      const prepared = tables.map(([name, rows]) => [db.tableOf(name), prepareRows(rows ?? [], name)] as const);
      await db.transaction('rw', prepared.map(([table]) => table), async () => {
        for (const [table, rows] of prepared) {
          await table.clear();
          await table.bulkPut(rows);
        }
      });
    }));
  }
}

function prepareRows(rows: Row[], tableName: string): Row[] {
  const schema = tableSchema(tableName);
  return rows.map((given, i) => {
    const row = withDeclaredNumbers(schema, given);
    const problem = rowProblem(schema, row);
    if (problem) throw new Error(`第 ${i + 1} 行无法写入：${problem}`);
    return storableRow(schema, row);
  });
}

export const InitializeTable = new Initialize();

export interface Envelope {
  code?: number;
  data?: Record<string, any> | null;
}

const list = (value: unknown): Row[] => (Array.isArray(value) ? value.filter((r) => r && typeof r === 'object') : []);

const ids = (value: unknown): Array<number | string> =>
  Array.isArray(value) ? value.filter((v) => typeof v === 'number' || (typeof v === 'string' && v !== '')) : [];

function without(row: Row, ...keys: string[]): Row {
  const out = { ...row };
  for (const k of keys) delete out[k];
  return out;
}

/** MomentPermision ids: the target id's digits followed by the type digit (target 123, type 0 -> 1230). */
export const momentPermisionId = (targetId: number | string, type: 0 | 1) => Number(`${targetId}${type}`);

/** Turns the merged snapshot into the rows of each table, in load order. */
export function snapshotRows(first: Envelope | null | undefined, second: Envelope | null | undefined): Array<[string, Row[]]> {
  const data: Record<string, any> = { ...(first?.data ?? {}), ...(second?.data ?? {}) };
  const silent = list(data.silentNotificationList);
  const muted = (type: number) => new Set(silent.filter((s) => Number(s.type) === type).map((s) => Number(s.targetId)));
  const mutedUsers = muted(1);
  const mutedGroups = muted(2);
  const mutedOfficials = muted(4);
  const flag = (set: Set<number>, id: unknown) => (set.has(Number(id)) ? 1 : 0);

  const permissions = [
    ...ids(data.momentBlackedList).map((id) => ({ id: momentPermisionId(id, 0), targetId: Number(id), type: 0, name: 'Blacked' })),
    ...ids(data.momentIgnoredList).map((id) => ({ id: momentPermisionId(id, 1), targetId: Number(id), type: 1, name: 'Ignored' })),
  ];

  const friends = list(data.friendList);
  const boths = list(data.bothList);
  const contacts = list(data.contactList);
  const users = [...friends, ...boths, ...contacts].map((u) => ({ ...u, remove: 0, disturb: flag(mutedUsers, u.id) }));

  const groups = list(data.groupList);
  const members: Row[] = [];
  const memberKeys = new Set<string>();
  const robots: Row[] = [];
  for (const group of groups) {
    for (const member of list(group.memberList)) {
      const row: Row = { ...member, groupId: member.groupId ?? group.id, remove: 0 };
      const key = `${row.groupId}:${row.uid}`;
      if (memberKeys.has(key)) continue;
      memberKeys.add(key);
      members.push(row);
    }
    for (const robot of list(group.robotList)) robots.push({ ...robot, groupId: robot.groupId ?? group.id, remove: 0 });
  }

  const packs = list(data.emoticonList);
  const officials = list(data.microServerList);

  const organization = data.organization && typeof data.organization === 'object' ? data.organization : null;
  const departments = organization ? list(organization.departmentList) : [];
  const departmentNames = new Map(departments.map((d) => [d.id, d.name]));
  const orgMembers = organization
    ? list(organization.memberList).map((m) => ({
        ...m,
        organizationId: m.organizationId ?? organization.id,
        departName: departmentNames.get(m.departmentId) ?? m.departName,
        organizationName: organization.name,
        remove: 0,
      }))
    : [];

  return [
    [Keys.MomentPermision, permissions],
    [Keys.Users, users],
    [Keys.Friends, friends],
    [Keys.Boths, boths],
    [Keys.OrgRelations, contacts],
    [Keys.Groups, groups.map((g) => ({ ...without(g, 'memberList', 'robotList'), remove: 0, disturb: flag(mutedGroups, g.id) }))],
    [Keys.Members, members],
    [Keys.GroupRobots, robots],
    [Keys.Emoticons, packs.map((p) => ({ ...without(p, 'itemList'), remove: 0 }))],
    [Keys.EmoticonItems, packs.flatMap((p) => list(p.itemList).map((i) => ({ ...i, emoticonId: i.emoticonId ?? p.id })))],
    [Keys.Officials, officials.map((o) => ({ ...without(o, 'menuList'), remove: 0, disturb: flag(mutedOfficials, o.id) }))],
    [Keys.OfficialMenus, officials.flatMap((o) => list(o.menuList).map((m) => ({ ...m, serverId: m.serverId ?? o.id })))],
    [Keys.Organizations, organization ? [{ ...without(organization, 'departmentList', 'memberList'), remove: 0 }] : []],
    [Keys.Departments, departments.map((d) => ({ ...d, organizationId: d.organizationId ?? organization?.id, remove: 0 }))],
    [Keys.DepartmentMembers, orgMembers],
    [Keys.Disturbs, silent],
  ];
}

/**
 * Loads the two account-data answers into the store, one table after another, then marks the account as
 * loaded ("<uid>_WEB" in local storage). The caller empties Members first so members who left vanish.
 */
export async function initInsertData(first: Envelope | null | undefined, second?: Envelope | null): Promise<void> {
  const db = await withDb(async (open) => open);
  for (const [table, rows] of snapshotRows(first, second)) await InitializeTable.insert(rows, table);
  globalThis.localStorage?.setItem(`${db.uid}_WEB`, 'true');
}
