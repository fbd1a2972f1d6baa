// Server ids of the messages deleted from a user's store: by the user, or burnt after reading. The server may
// deliver such a message again (an offline list, a repeated push, the copy kept for the user's other devices),
// and a deleted message must not come back. Kept in local storage per user, newest last, within a bound.

const LIMIT = 20_000;
const sets = new Map<string, Set<number>>();
const keyOf = (uid: string) => `ovix_gone_messages_${uid}`;

function setOf(uid: string): Set<number> {
  let set = sets.get(uid);
  if (!set) {
    set = new Set();
    try {
      const saved = JSON.parse(globalThis.localStorage?.getItem(keyOf(uid)) ?? '[]');
      if (Array.isArray(saved)) for (const id of saved) if (Number.isSafeInteger(id) && id > 0) set.add(id);
    } catch {
      // unreadable: start afresh
    }
    sets.set(uid, set);
  }
  return set;
}

export function rememberGone(uid: string, ids: readonly unknown[]): void {
  const set = setOf(uid);
  let added = false;
  for (const value of ids) {
    const id = Number(value);
    if (!Number.isSafeInteger(id) || id <= 0 || set.has(id)) continue;
    set.add(id);
    added = true;
  }
  if (!added) return;
  for (const id of set) {
    if (set.size <= LIMIT) break;
    set.delete(id);
  }
  try {
    globalThis.localStorage?.setItem(keyOf(uid), JSON.stringify([...set]));
  } catch (error) {
    console.warn('已删除消息记录保存失败', error);
  }
}

export function isGone(uid: string, id: unknown): boolean {
  return setOf(uid).has(Number(id));
}
