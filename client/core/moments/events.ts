// What the moment records of the push stream do (500 to 598). Each is first kept as a notification record;
// the dispatcher has already set `unread` and `isMe` (1: a comment or like on something of the user's).
import type { InboundRecord } from '../dispatch/message-row';
import { deleteMoment, insertFzList, insertMomentRecords, type Comment, type Moment, type MomentRecord } from './local';
import { Action, ActionRange } from '../protocol/codes';
import type { Emit } from '../bus-events';

interface Answer<T> {
  code?: number;
  data?: T | null;
}

interface MomentEventDeps {
  getFzD: (id: string) => Promise<Answer<Moment> | undefined>;
  getFzCom: (id: string) => Promise<Answer<Comment> | undefined>;
  emit: Emit;
  now?: () => number;
}

type Prepared = InboundRecord & { unread?: number; isMe?: number };

function momentRecord(r: Prepared, now: () => number, uid?: number): MomentRecord {
  const record: MomentRecord = {
    id: Number(r.id),
    action: String(r.action),
    sender: String(r.sender ?? ''),
    receiver: String(r.receiver ?? ''),
    content: String(r.content ?? ''),
    extra: String(r.extra ?? ''),
    title: String(r.title ?? ''),
    format: String(r.format ?? ''),
    timestamp: Number(r.timestamp ?? r.createTime) || now(),
    unread: Number(r.unread ?? 1),
    isMe: Number(r.isMe ?? 0),
  };
  if (uid !== undefined) record.uid = uid;
  return record;
}

const fetched = <T>(answer: Answer<T> | undefined): T | null =>
  answer && answer.code === 200 && answer.data && typeof answer.data === 'object' ? answer.data : null;

async function published(r: Prepared, deps: MomentEventDeps, now: () => number): Promise<void> {
  await insertMomentRecords([momentRecord(r, now)]);
  const moment = fetched(await deps.getFzD(String(r.sender)));
  if (!moment) return;
  await insertFzList([moment]);
  deps.emit('updateMomentNumber', { message: r });
}

// The open timeline or album drops the post at once, so nobody goes on liking or answering something gone.
async function deleted(r: Prepared, deps: MomentEventDeps, now: () => number): Promise<void> {
  await insertMomentRecords([momentRecord(r, now)]);
  await deleteMoment(Number(r.sender));
  deps.emit('updateMoment', { message: r, action: Action.MomentDeleted });
}

// A comment that concerns the user is kept only when it can be fetched: the list shows its author and text.
async function commented(r: Prepared, deps: MomentEventDeps, now: () => number): Promise<void> {
  if (Number(r.isMe) !== 1) {
    await insertMomentRecords([momentRecord(r, now)]);
    return;
  }
  const comment = fetched(await deps.getFzCom(String(r.content)));
  if (!comment) return;
  await insertMomentRecords([momentRecord(r, now, Number(comment.uid))]);
  deps.emit('updateMoment', { message: comment, action: Action.MomentCommented });
  deps.emit('updateMomentNumber', { message: r });
}

async function uncommented(r: Prepared, deps: MomentEventDeps, now: () => number): Promise<void> {
  await insertMomentRecords([momentRecord(r, now)]);
  if (Number(r.isMe) !== 2) return;
  deps.emit('updateMoment', { message: r, action: Action.MomentUncommented });
  deps.emit('updateMomentNumber', { message: r, type: 'del' });
}

/** Handlers by action, for the dispatcher's event table. */
export function momentEventHandlers(deps: MomentEventDeps): Record<string, (r: InboundRecord) => Promise<void>> {
  const now = deps.now ?? Date.now;
  const handlers: Record<string, (r: InboundRecord) => Promise<void>> = {};
  const stored = ActionRange.StoredMomentNotices;
  for (let a = Number(stored.from); a <= Number(stored.to); a++) handlers[String(a)] = (r) => insertMomentRecords([momentRecord(r, now)]).then(() => undefined);
  handlers[Action.MomentPublished] = (r) => published(r, deps, now);
  handlers[Action.MomentDeleted] = (r) => deleted(r, deps, now);
  handlers[Action.MomentCommented] = (r) => commented(r, deps, now);
  handlers[Action.MomentUncommented] = (r) => uncommented(r, deps, now);
  return handlers;
}
