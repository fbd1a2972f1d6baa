// "同步数据": fetch both halves of the account data again and reload the local store from them, as after a login.
// The local store is emptied only once both halves are here, so a failed fetch loses nothing.
import { getDataSecond, getInfo, type Envelope } from '@/features/login/api';
import { emptyMembers, initInsertData } from '@/features/shell/database';
import { bus } from '@/features/shell/bus';
import { updateReply } from '@/app/messaging';

export const SYNCED_TEXT = '同步成功!';

export interface SyncDeps {
  first: () => Promise<Envelope>;
  second: () => Promise<Envelope>;
  emptyMembers: () => Promise<void>;
  load: (first: Envelope, second: Envelope) => Promise<void>;
  refreshViews: () => Promise<void>;
}

const defaults: SyncDeps = {
  first: getInfo,
  second: getDataSecond,
  emptyMembers,
  load: initInsertData,
  async refreshViews() {
    await updateReply();
    bus.emit('RefreshBook', {});
  },
};

function failure(answer: Envelope | undefined): string | null {
  if (answer && answer.code === 200) return null;
  return '同步失败：' + (answer?.message || '服务器未返回数据');
}

/** Null when the local store holds the server's account data again; otherwise the text to show. */
export async function syncAccountData(deps: SyncDeps = defaults): Promise<string | null> {
  let first: Envelope;
  let second: Envelope;
  try {
    first = await deps.first();
    const problem = failure(first);
    if (problem) return problem;
    second = await deps.second();
    const problem2 = failure(second);
    if (problem2) return problem2;
  } catch (e) {
    return '同步失败：' + (e instanceof Error ? e.message : String(e));
  }
  try {
    await deps.emptyMembers();
    await deps.load(first, second);
  } catch (e) {
    return '本地数据写入失败：' + (e instanceof Error ? e.message : String(e));
  }
  await deps.refreshViews().catch((e) => console.warn('同步后刷新失败', e));
  return null;
}
