// Friend requests received (News): one record per requester, replaced by a newer request and marked unread
// again, and the state of each (waiting or accepted).
import { NewService, type Row } from '../db';

export const APPLY_WAITING = 0;
export const APPLY_ACCEPTED = 1;

export interface Apply {
  id: number;
  name: string;
  content: string;
  status: number;
  unread: number;
  createtime: number;
  updatetime: number;
}

/** `findApply`: every request, or those with that `unread` value; newest first. */
export async function findApply(unread?: 0 | 1): Promise<Apply[]> {
  const rows = await NewService.getColumns(unread === undefined ? null : { unread }, { by: 'updatetime', type: 'desc' });
  return rows as unknown as Apply[];
}

/** `insertApply`: a newer request from the same person replaces the old record, waiting and unread again. */
export async function insertApply(id: number, name: string, content: string, time: number): Promise<void> {
  const row: Apply = {
    id: Number(id),
    name: name || String(id),
    unread: 1,
    status: APPLY_WAITING,
    content: String(content ?? ''),
    createtime: Number(time) || Date.now(),
    updatetime: Number(time) || Date.now(),
  };
  await NewService.insert([row as unknown as Row]);
}

/** `setApplyUnread`: every request is seen. */
export async function setApplyUnread(): Promise<void> {
  await NewService.editDatas({ unread: 1 }, { unread: 0 });
}

export const editApply = (id: number, values: Partial<Apply>) => NewService.editData(Number(id), values as Row);
export const delApply = (id: number) => NewService.delDataById(Number(id));

/** The number the contacts tab shows. */
export const unreadCount = (applies: readonly Pick<Apply, 'unread'>[]) => applies.filter((a) => Number(a.unread) === 1).length;
