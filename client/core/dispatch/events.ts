// The chat-side events of the event table: read receipts (100, 321), recalls (101, 310) and the typing notice
// (108). Each only touches the messages of the conversation the record comes from, so a record naming ids
// of another conversation changes nothing there.
import { MessageService } from '../db';
import type { RoutePath } from '../conversations/reply-rules';
import type { InboundRecord } from './message-row';
import { noteReceipts } from './early-receipts';
import { Action, Format } from '../protocol/codes';
import type { Emit } from '../bus-events';

const RECALLED_TEXT = '撤回了一条消息';

export interface EventContext {
  userId: number;
  route: RoutePath | null | undefined;
  now: () => number;
  emit: Emit;
}

/** Server ids from a comma-separated list; anything that is not an id is left out. */
export function idList(content: string | undefined): number[] {
  return String(content ?? '')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => /^\d+$/.test(s))
    .map(Number);
}

/**
 * 100: the peer read my messages. Their burn-after-reading countdown starts now; a message already read keeps
 * its start, so a receipt carried out again after a reload, before its acknowledgement reached the server,
 * does not give a burning message more time.
 */
export async function peerRead(r: InboundRecord, ctx: EventContext): Promise<void> {
  const ids = idList(r.content);
  if (!ids.length) return;
  const peer = Number(r.sender);
  noteReceipts(ids, peer, ctx.now());
  const unreadOfMine = { type: 'chat', messageId: { in: ids }, sender: ctx.userId, receiver: peer, unread: 1 };
  const changed = await MessageService.getTable(unreadOfMine);
  if (!changed.length) return;
  const values = { unread: 0, ageBegineTime: ctx.now() };
  await MessageService.updateUnreads(values, { id: { in: changed.map((row) => row.id) } });
  for (const row of changed) ctx.emit('updateMessageList', { id: Number(row.id), chatid: peer, row: { ...row, ...values }, reset: 2 });
}

/**
 * 321: members read my group messages. The countdown starts with the first reader; each reader (`extra`; the
 * receipt itself when it names none) counts once, so a receipt carried out again after a reload, before its
 * acknowledgement reached the server, is not counted twice.
 */
export async function membersRead(r: InboundRecord, ctx: EventContext): Promise<void> {
  const ids = idList(r.content);
  if (!ids.length) return;
  const group = Number(r.sender);
  noteReceipts(ids, group, ctx.now());
  const reader = /^\d+$/.test(String(r.extra ?? '')) ? `user:${r.extra}` : `receipt:${r.id}`;
  const mine = { type: 'group', messageId: { in: ids }, sender: group, extra: ctx.userId };
  for (const row of await MessageService.countReader(mine, reader, ctx.now())) {
    ctx.emit('updateMessageList', { id: Number(row.id), chatid: group, row, reset: 2 });
  }
}

/** 101 and 310: a message was recalled. Its old content and format are kept for re-editing. */
export async function recall(r: InboundRecord, ctx: EventContext): Promise<boolean> {
  const [id] = idList(r.content);
  if (id === undefined) return false;
  const action = String(r.action);
  const [row] = await MessageService.getTable({ messageId: id, sender: Number(r.sender) });
  const peerRecall = row && (action === Action.GroupRecalled ? row.type === 'group' : row.type === 'chat');
  if (!peerRecall) return false;
  const values = { action, backMsg: String(row.content ?? ''), backFormat: Number(row.format) || 0, format: Format.Text, content: RECALLED_TEXT };
  await MessageService.editData(row.id, values);
  ctx.emit('updateMessageList', { id: Number(row.id), chatid: Number(r.sender), row: { ...row, ...values }, reset: 2 });
  return true;
}

/** 108: the peer is typing; only the open one-to-one chat with that peer hears of it. */
export function typing(r: InboundRecord, ctx: EventContext): void {
  const route = ctx.route;
  if (route && String(route.action) === Action.ChatMessage && String(route.id) === String(r.sender)) {
    ctx.emit('entering', { chatid: Number(r.sender) });
  }
}
