// The shell's view of the per-user local store: open it for the logged-in user, close it at logout.
export async function initUserDatabase(uid: number | string): Promise<void> {
  void uid;
}

export async function closeUserDatabase(): Promise<void> {}

/** Friend id to the alias the user gave that friend, from the local user records still present. */
export async function friendAliases(): Promise<Record<string, string>> {
  return {};
}

/** Empties the Members table before a snapshot load, so that members who left vanish. */
export async function emptyMembers(): Promise<void> {}

/** Loads the server's account snapshot (the two account-data answers) into the local store. */
export async function initInsertData(first: unknown, second: unknown): Promise<void> {
  void first;
  void second;
}
