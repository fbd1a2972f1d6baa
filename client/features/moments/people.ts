// Names and records of the people in moments: the local record first (with the user's remark name), else the
// server's; each person is asked for once per window.
import { UserService } from '@/core/db';
import { getUserInfo } from '@/features/rest/api/contacts';
import { store } from '@/store';

const known = new Map<number, Promise<Record<string, any> | null>>();

export function personOf(uid: number): Promise<Record<string, any> | null> {
  const me = store.state.user.user;
  if (me && Number(me.id) === uid) return Promise.resolve(me);
  let found = known.get(uid);
  if (!found) {
    found = (async () => {
      const [local] = await UserService.getTable({ id: uid });
      if (local) return local;
      const answer = await getUserInfo(uid).catch(() => null);
      return answer?.code === 200 && answer.data ? answer.data : null;
    })();
    known.set(uid, found);
    // A failed look-up is asked again next time.
    void found.then((p) => p || known.delete(uid));
  }
  return found;
}

export const displayName = (p: Record<string, any> | null | undefined, uid: number) =>
  String(p?.alias || p?.name || uid);

/** Names of all these people, by id. */
export async function namesOf(uids: Iterable<number>): Promise<Record<number, string>> {
  const ids = [...new Set(uids)];
  const people = await Promise.all(ids.map((id) => personOf(id)));
  return Object.fromEntries(ids.map((id, i) => [id, displayName(people[i], id)]));
}
