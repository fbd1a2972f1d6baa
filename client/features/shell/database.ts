// The shell's view of the per-user local store: open it for the logged-in user, load the account snapshot,
// close it at logout. The store's engine is fetched on first use, so a page without a session never loads it.
const store = () => import('@/core/db');

export async function initUserDatabase(uid: number | string): Promise<void> {
  await (await store()).initUserDatabase(uid);
}

export async function closeUserDatabase(): Promise<void> {
  (await store()).closeUserDb();
}

/** Empties the Members table before a snapshot load, so that members who left vanish. */
export async function emptyMembers(): Promise<void> {
  await (await store()).MemberService.clearTable();
}

/** Loads the server's account snapshot (the two account-data answers) into the local store. */
export async function initInsertData(first: unknown, second: unknown): Promise<void> {
  await (await store()).initInsertData(first as never, second as never);
}

/** Friend id to the alias the user gave that friend, from the local user records still present. */
export async function friendAliases(): Promise<Record<string, string>> {
  const rows = await (await store()).UserService.getTable({ remove: 0 });
  const aliases: Record<string, string> = {};
  for (const row of rows) {
    if (typeof row.alias === 'string' && row.alias) aliases[String(row.id)] = row.alias;
  }
  return aliases;
}

/** Group id to member id to the member's nickname in that group, from the local member records still present. */
export async function groupNicknames(): Promise<Record<string, Record<string, string>>> {
  const rows = await (await store()).MemberService.getTable({ remove: 0 });
  const nicknames: Record<string, Record<string, string>> = {};
  for (const row of rows) {
    if (typeof row.alias !== 'string' || !row.alias) continue;
    (nicknames[String(row.groupId)] ??= {})[String(row.uid)] = row.alias;
  }
  return nicknames;
}
