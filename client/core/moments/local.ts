// The moments kept on this machine: the timeline cache (Moments with their Comments) and the notification
// records (MomentRecords).
import { CommentService, MomentPermisionService, MomentRecordService, MomentService, momentPermisionId, type Condition, type Row } from '../db';
import type { PageResult } from '../db';
import { Action } from '../protocol/codes';

export interface Comment {
  id: number;
  momentId: number;
  uid: number;
  type: number;
  parentId?: number;
  content?: string;
  deleted?: number | boolean;
  createTime: number;
  [field: string]: unknown;
}

export interface Moment {
  id: number;
  uid: number;
  type: number;
  content?: string;
  text?: string;
  metadata?: string;
  createTime: number;
  commentList?: Comment[];
  [field: string]: unknown;
}

/** A comment as stored: the server's true and false become 1 and 0. */
function commentRow(c: Comment): Row {
  return { ...c, deleted: c.deleted === true || c.deleted === 1 ? 1 : 0, parentId: Number(c.parentId ?? 0) };
}

/** One page of the cache, newest first, each moment with its comments. */
export function getLocalFzList(page: number, size: number, where?: Condition | null): Promise<PageResult> {
  return MomentService.getFzList(size, page, where);
}

/** Stores moments (without their `commentList`) and all their comments. */
export async function insertFzList(moments: readonly Moment[]): Promise<void> {
  const rows = moments.map(({ commentList: _list, name: _name, ...moment }) => moment as Row);
  await MomentService.insert(rows);
  const comments = moments.flatMap((m) => (m.commentList ?? []).map(commentRow));
  // A moment's comments are replaced as a whole: one removed on the server meanwhile must not linger.
  const ids = moments.map((m) => m.id);
  if (ids.length) await CommentService.delDataByIds({ momentId: { in: ids } });
  await CommentService.insert(comments);
}

export const insertComment = (comment: Comment) => CommentService.insert([commentRow(comment)]);
export const deleteComment = (id: number) => CommentService.delDataById(id);
/** Marks a comment deleted but keeps it: replies hang on it. */
export const updateComment = (id: number) => CommentService.editData(id, { deleted: 1 });

export async function deleteMoment(id: number): Promise<void> {
  await MomentService.delDataById(id);
  await CommentService.delDataByIds({ momentId: id });
}

export interface MomentRecord {
  id: number;
  action: string;
  sender: string;
  receiver: string;
  content: string;
  extra: string;
  title: string;
  format: string;
  timestamp: number;
  unread: number;
  isMe: number;
  uid?: number;
}

export const insertMomentRecords = (records: MomentRecord[]) => MomentRecordService.insert(records as unknown as Row[]);
export const findMomentRecords = (where?: Condition) =>
  MomentRecordService.getColumns(where ?? null, { by: 'timestamp', type: 'desc' }) as unknown as Promise<MomentRecord[]>;
const updateMomentRecords = (ids: number[], fields: Partial<MomentRecord> = { unread: 0 }) =>
  ids.length ? MomentRecordService.editDatas({ id: { in: ids } }, fields as Row) : Promise.resolve(0);
/** Forgets the notifications of a removed comment or like. */
export const deleteMomentRecords = (commentId: number | string) =>
  MomentRecordService.delDataByIds({ action: Action.MomentCommented, content: String(commentId) });

/** What the menu bar shows: unseen notifications that concern the user, and whether friends posted or talked. */
export async function momentCounts(): Promise<{ number: number; dot: boolean }> {
  const unread = await findMomentRecords({ unread: 1 });
  const number = unread.filter((r) => Number(r.isMe) === 1).length;
  return { number, dot: unread.some((r) => Number(r.isMe) !== 1) };
}

/** Marks the unseen records of these kinds seen; answers how many there were. */
export async function markSeen(kinds: 'mine' | 'others'): Promise<number> {
  const unread = await findMomentRecords({ unread: 1 });
  const ids = unread.filter((r) => (Number(r.isMe) === 1) === (kinds === 'mine')).map((r) => Number(r.id));
  await updateMomentRecords(ids);
  return ids.length;
}

/** The visibility switches stored for a person: type 0 "不让TA看我的朋友圈", type 1 "不看TA的朋友圈". */
export const getMomentByUser = (targetId: number) => MomentPermisionService.getTable({ targetId: Number(targetId) });
export const addMomentByUser = (targetId: number, type: 0 | 1) =>
  MomentPermisionService.insert([
    { id: momentPermisionId(targetId, type), targetId: Number(targetId), type, name: type === 0 ? 'Blacked' : 'Ignored' },
  ]);
export const delMomentByUser = (targetId: number, type: 0 | 1) => MomentPermisionService.delDataById(momentPermisionId(targetId, type));
