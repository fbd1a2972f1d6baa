// The organization directory over the local store: departments as a tree (by `parentId`), their members with
// the leader first, and the refresh after the organization changed on the server.
import {
  DepartmentMemberService,
  DepartmentService,
  InitializeTable,
  Keys,
  OrganizationService,
  snapshotRows,
  type Row,
} from '../db';
import type { Envelope } from '../db/initialize';

export const findOrganization = async (): Promise<Row | undefined> => (await OrganizationService.getTable({ remove: 0 }))[0];

/** The top level: departments of the organization without a parent among them. */
export async function findDepartments(orgId?: number): Promise<Row[]> {
  const all = await DepartmentService.getColumns(orgId === undefined ? { remove: 0 } : { remove: 0, organizationId: Number(orgId) }, {
    by: 'id',
    type: 'asc',
  });
  const ids = new Set(all.map((d) => Number(d.id)));
  return all.filter((d) => !d.parentId || !ids.has(Number(d.parentId)));
}

export const findDepartment = async (id: number): Promise<Row | undefined> =>
  (await DepartmentService.getTable({ id: Number(id), remove: 0 }))[0];

export const findDepartmentChilds = (id: number): Promise<Row[]> =>
  DepartmentService.getColumns({ parentId: Number(id), remove: 0 }, { by: 'id', type: 'asc' });

export const findOrgMember = async (uid: number): Promise<Row | undefined> =>
  (await DepartmentMemberService.getTable({ uid: Number(uid), remove: 0 }))[0];

export interface OrgMember extends Row {
  uid: number;
  name?: string;
  title?: string;
  departName?: string;
  /** Marked "主管" in the list. */
  leader?: boolean;
}

/**
 * A department's members (`findOrgMembers`). Without search text its leader comes first and is marked; a leader
 * who is not among the members gets no entry. With text, the members whose name contains it, in stored order.
 */
export async function findOrgMembers(deptId: number, search?: string): Promise<OrgMember[]> {
  const condition: Row = { departmentId: Number(deptId), remove: 0 };
  const rows = (await DepartmentMemberService.getColumns(condition, { by: 'id', type: 'asc' })) as OrgMember[];
  const members = rows.map((m) => ({ ...m, name: String(m.name ?? '') }));
  if (search) return members.filter((m) => m.name.includes(search));
  return leaderFirst(members, (await findDepartment(deptId))?.leaderUid);
}

function leaderFirst<T extends { uid: number }>(members: T[], leaderUid: unknown): Array<T & { leader?: boolean }> {
  const at = members.findIndex((m) => Number(m.uid) === Number(leaderUid));
  if (at < 0) return members;
  return [{ ...members[at], leader: true }, ...members.slice(0, at), ...members.slice(at + 1)];
}

/**
 * `refreshOrg`: the organization tables are replaced by those of the two account-data answers, together: an
 * answer with a row the store refuses keeps the directory as it was.
 */
export async function refreshOrg(first: Envelope | null | undefined, second: Envelope | null | undefined): Promise<void> {
  const tables = new Map(snapshotRows(first, second));
  const names = [Keys.Organizations, Keys.Departments, Keys.DepartmentMembers];
  await InitializeTable.replace(names.map((name): [string, Row[]] => [name, tables.get(name) ?? []]));
}
