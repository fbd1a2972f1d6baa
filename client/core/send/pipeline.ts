// The send pipeline: local echo, the request, and the outcome written back (server id or failure); re-send,
// recall, local delete and burning. Every step reports the rows it changed through `onRow`, so the open chat
// view can show them; the conversation list is reloaded through the conversation port.
import { canRecall } from '@/core/view/message-view';
import { buildEcho, type Draft } from './echo';
import { robotContent } from './compose';
import type { Answer, ChatTarget, Me, OutgoingRow, SendPorts } from './types';
import { takeReceipt } from '@/core/dispatch/early-receipts';
import { Action, Format } from '../protocol/codes';
import { isUnreachable, mustWait, type OutboxEntry } from './outbox';

export const REFUSED_RESEND_TEXT = '您已被移出、删除或者禁言!';
const SEND_FAILED_TEXT = '消息发送失败';
const RECALL_TOO_LATE_TEXT = '只能撤回5分钟内的消息';
const RECALL_FAILED_TEXT = '撤回失败';
export const RECALLED_CONTENT = '撤回了一条消息';

/** How a changed row should be shown: reset 1 moves it to the end, reset 2 updates it in place. */
export type RowListener = (row: OutgoingRow, reset?: 1 | 2) => void;

export interface RobotMention {
  id: number;
  name: string;
  uuid: string;
  webhook: string;
}

export interface SendResult {
  row: OutgoingRow | null;
  ok: boolean;
  /** Text to show the user when the send did not go through. */
  error?: string;
  /** The server could not be reached: the message waits in the outbox. */
  waiting?: boolean;
}

const nowOf = (ports: SendPorts) => (ports.now ? ports.now() : Date.now());

/** The read state of receipts that named this server id before the send's answer gave it to the row. */
function earlyReadState(serverId: number, target: ChatTarget, now: number): Partial<OutgoingRow> {
  const receipt = takeReceipt(serverId, Number(target.chatid), now);
  if (!receipt) return {};
  return target.chataction === Action.GroupMessage
    ? { unread: 0, readCount: receipt.readers, ageBegineTime: now }
    : { unread: 0, ageBegineTime: now };
}

function requestBody(target: ChatTarget, row: OutgoingRow): Record<string, unknown> {
  const body: Record<string, unknown> = { content: row.content, format: row.format, title: row.title };
  if (target.chataction === Action.GroupMessage) body.groupId = target.chatid;
  else body.uid = target.chatid;
  if (row.age > 0) body.age = row.age;
  return body;
}

async function markFailed(ports: SendPorts, row: OutgoingRow, onRow: RowListener): Promise<OutgoingRow> {
  const failed = { ...row, loading: 0, fail: 1 };
  await ports.store.updateMessageState(Number(row.id), 0, 1);
  // The conversation lists the failed message too: a first message that failed must leave an entry to open
  // and re-send from.
  await ports.conversations.landChange(failed, Number(row.type === 'group' ? row.sender : row.receiver));
  onRow(failed, 2);
  return failed;
}

/**
 * The server keeps a copy of a sent message for the user's other devices (109, 320; pushed at once to those
 * online) until a device takes it. This device has the message already, so it takes the copy: left waiting, it
 * came back with the next offline list, after a local delete or a burn too, and on a device logged in later.
 */
export function takeOwnCopy(ports: SendPorts, serverId: number, group: boolean): void {
  ports.api.receive?.(serverId, group ? Action.OwnGroupMessage : Action.OwnChatMessage).catch(() => undefined);
}

/** Puts the row in the outbox and shows it waiting. */
async function queue(ports: SendPorts, target: ChatTarget, row: OutgoingRow, onRow: RowListener, robot?: RobotMention | null): Promise<SendResult> {
  const entry: OutboxEntry = { rowId: Number(row.id), chatid: Number(target.chatid), chataction: target.chataction, robot: robot ?? null };
  await ports.outbox!.add(entry);
  const waiting = { ...row, loading: 1, fail: 0, waiting: 1 } as OutgoingRow;
  onRow(waiting, 2);
  return { row: waiting, ok: false, waiting: true };
}

/**
 * Sends an echoed row and writes the outcome back. Any answer other than code 200 marks the row failed, for
 * one-to-one chats as for groups, so that a refused message can be re-sent instead of spinning for ever. With
 * an outbox, a message that cannot go out now (push down, server out of reach, others still waiting) waits
 * there instead; `queued` is the outbox itself sending one of its entries.
 */
async function deliver(
  ports: SendPorts,
  target: ChatTarget,
  row: OutgoingRow,
  onRow: RowListener,
  robot?: RobotMention | null,
  queued = false,
): Promise<SendResult> {
  const group = target.chataction === Action.GroupMessage;
  if (ports.outbox && !queued && (await mustWait(ports.outbox))) return queue(ports, target, row, onRow, robot);
  let answer: Answer<number | string>;
  try {
    answer = await (group ? ports.api.sendGroupMsg(requestBody(target, row)) : ports.api.sendMsg(requestBody(target, row)));
  } catch (error) {
    if (ports.outbox && isUnreachable(error)) return queued ? { row, ok: false, waiting: true } : queue(ports, target, row, onRow, robot);
    return { row: await markFailed(ports, row, onRow), ok: false };
  }
  const serverId = Number(answer?.data);
  if (!answer || answer.code !== 200 || !Number.isFinite(serverId) || serverId <= 0) {
    const failed = await markFailed(ports, row, onRow);
    return { row: failed, ok: false, error: answer?.message || SEND_FAILED_TEXT };
  }
  const time = Number(answer.timestamp) || nowOf(ports);
  await ports.store.updateMessageId(serverId, Number(row.id), time);
  takeOwnCopy(ports, serverId, group);
  // Looked up only now: a receipt handled before the id was written found no row and waits here; one handled
  // after it finds the row itself.
  const read = earlyReadState(serverId, target, nowOf(ports));
  if (Object.keys(read).length) await ports.store.updateMessageId(serverId, Number(row.id), time, read);
  const written: OutgoingRow = { ...row, messageId: serverId, loading: 0, fail: 0, timestamp: time, createtime: time, ...read };
  await ports.conversations.landChange(written, target.chatid);
  // A receipt handled while the conversation was updated has already marked the stored row and shown it: show
  // the stored row, not the echo, or the bubble would fall back to 未读.
  const sent = { ...written, ...((await ports.store.getRow(Number(row.id))) ?? {}) };
  onRow(sent, 2);
  if (group && robot) {
    const body = { uuid: robot.uuid, messageId: serverId, content: robotContent(row.content, robot.name) };
    // The robot's answer comes back as a group message; a robot that cannot be reached changes nothing here.
    ports.api.callRobot(robot.webhook, body).catch(() => undefined);
  }
  return { row: sent, ok: true };
}

/** The local echo alone: stores and shows the row (failed at once in a removed conversation); null when refused. */
export async function echoMessage(
  ports: SendPorts,
  target: ChatTarget,
  me: Me,
  draft: Draft,
  onRow: RowListener,
): Promise<OutgoingRow | null> {
  // The conversation takes the echo at once, a failed one too, except a removed one, which a message that was
  // never sent must not bring back.
  const stored = await ports.store.landMessage(buildEcho(target, me, draft, nowOf(ports)), target.chatid, !target.removed);
  if (stored) onRow(stored, 1);
  return stored;
}

/** The send step for a row already echoed (media send it once their uploads are done). */
export function deliverEcho(ports: SendPorts, target: ChatTarget, row: OutgoingRow, onRow: RowListener): Promise<SendResult> {
  return deliver(ports, target, row, onRow);
}

/**
 * Sends what waits in the outbox, oldest first, until the server is out of reach again; answers whether
 * anything is still waiting. An entry whose message was deleted, recalled or already settled is dropped.
 */
export async function sendOutbox(ports: SendPorts, onRow: RowListener): Promise<{ waiting: boolean }> {
  const outbox = ports.outbox;
  if (!outbox) return { waiting: false };
  for (const entry of await outbox.entries()) {
    const row = await ports.store.getRow(entry.rowId);
    if (!row || Number(row.loading) !== 1 || Number(row.fail) === 1) {
      await outbox.remove(entry.rowId);
      continue;
    }
    const target: ChatTarget = { chatid: entry.chatid, chataction: entry.chataction };
    const result = await deliver(ports, target, row, onRow, entry.robot, true);
    if (result.waiting) return { waiting: true };
    await outbox.remove(entry.rowId);
  }
  return { waiting: false };
}

/** Marks an echoed row failed (a media upload that did not go through), so that it can be re-sent. */
export function markSendFailed(ports: SendPorts, row: OutgoingRow, onRow: RowListener): Promise<OutgoingRow> {
  return markFailed(ports, row, onRow);
}

/** Local echo, then the send. A removed conversation gets the echo marked failed and no request. */
export async function sendMessage(
  ports: SendPorts,
  target: ChatTarget,
  me: Me,
  draft: Draft,
  onRow: RowListener,
  robot?: RobotMention | null,
): Promise<SendResult> {
  const stored = await echoMessage(ports, target, me, draft, onRow);
  if (!stored) return { row: null, ok: false, error: SEND_FAILED_TEXT };
  // The conversation stays marked removed: a message that was never sent must not bring it back.
  if (target.removed) return { row: stored, ok: false };
  return deliver(ports, target, stored, onRow, robot);
}

/** Re-sends a failed row with its stored content, format and title; the bubble moves to the end. */
export async function resendMessage(
  ports: SendPorts,
  target: ChatTarget,
  row: OutgoingRow,
  onRow: RowListener,
): Promise<SendResult> {
  if (target.removed || target.disabled) return { row, ok: false, error: REFUSED_RESEND_TEXT };
  await ports.store.updateMessageState(Number(row.id), 1, 0);
  const sending = { ...row, loading: 1, fail: 0 };
  onRow(sending, 1);
  return deliver(ports, target, sending, onRow);
}

/**
 * Recalls one of the user's messages within the recall window. The row is turned into the recall notice only
 * when the server accepted the recall; a refused recall leaves both sides showing the message.
 */
export async function recallMessage(
  ports: SendPorts,
  row: OutgoingRow,
  me: Me,
  onRow: RowListener,
): Promise<{ ok: boolean; error?: string }> {
  if (!canRecall(row, me.id, nowOf(ports))) return { ok: false, error: RECALL_TOO_LATE_TEXT };
  const action = row.type === 'group' ? Action.GroupMessage : Action.ChatMessage;
  let answer: Answer;
  try {
    answer = await ports.api.revokeMsg(row.messageId, action);
  } catch {
    return { ok: false, error: RECALL_FAILED_TEXT };
  }
  if (!answer || answer.code !== 200) return { ok: false, error: answer?.message || RECALL_FAILED_TEXT };
  const values: Partial<OutgoingRow> = {
    action: action === Action.GroupMessage ? Action.GroupRecalled : Action.ChatRecalled,
    backMsg: row.content,
    backFormat: row.format,
    format: Format.Text,
    content: RECALLED_CONTENT,
  };
  await ports.store.updateRecall(Number(row.id), values);
  onRow({ ...row, ...values }, 2);
  await ports.conversations.updateReply();
  return { ok: true };
}

export type { Draft };
