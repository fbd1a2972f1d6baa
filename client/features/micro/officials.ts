// The followed service accounts on this device (Officials) and their menus (OfficialMenus).
import { OfficialMenuService, OfficialService, type Row } from '@/core/db';

export interface Account {
  id: number;
  name: string;
  account: string;
  description?: string;
  greet?: string;
  website?: string;
  webhook?: string;
  menuList?: Record<string, unknown>[];
}

/** An account as the server sent it, or null when it has no usable id (outside input). */
export function toAccount(raw: unknown): Account | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const id = Number(r.id);
  if (!Number.isInteger(id) || id <= 0) return null;
  const text = (k: string) => (typeof r[k] === 'string' ? (r[k] as string) : '');
  return {
    id,
    name: text('name'),
    account: text('account'),
    description: text('description'),
    greet: text('greet'),
    website: text('website'),
    webhook: text('webhook'),
    menuList: Array.isArray(r.menuList) ? (r.menuList.filter((m) => m && typeof m === 'object') as Record<string, unknown>[]) : [],
  };
}

/** `findOfficials`: the followed accounts, with a text those whose name contains it. */
export function findOfficials(text?: string): Promise<Row[]> {
  const condition: Record<string, unknown> = { remove: 0 };
  if (text && text.trim()) condition.name = { like: `%${text.trim()}%` };
  return OfficialService.getTable(condition as never);
}

export async function findOfficial(id: number): Promise<Row | null> {
  const [row] = await OfficialService.getTable({ id: Number(id) });
  return row ?? null;
}

async function replaceMenus(id: number, menus: Record<string, unknown>[]): Promise<void> {
  await OfficialMenuService.delDataByIds({ serverId: id });
  await OfficialMenuService.insert(menus.map((m) => ({ ...m, serverId: id })));
}

/** `insertMicro`: the account without its menus, which go to OfficialMenus. */
export async function insertMicro(account: Account): Promise<void> {
  const { menuList = [], ...row } = account;
  await OfficialService.insert([{ ...row, remove: 0, disturb: 0 }]);
  await replaceMenus(account.id, menuList);
}

/** `unfollowMicro`: the account and its menus are gone from this device. */
export async function unfollowMicro(id: number): Promise<void> {
  await OfficialService.delDataById(Number(id));
  await OfficialMenuService.delDataByIds({ serverId: Number(id) });
}

/** `editMicro`: the changed fields; a `menuList` among them replaces the stored menus. */
export async function editMicro(id: number, fields: Partial<Account>): Promise<void> {
  const { menuList, ...rest } = fields;
  await OfficialService.editData(Number(id), rest);
  if (menuList) await replaceMenus(Number(id), menuList);
}

export function storedMenus(id: number): Promise<Row[]> {
  return OfficialMenuService.getTable({ serverId: Number(id) });
}
