// The Messages row built from an inbound record (`assembleMessage`): the stored action, the parties, the
// display name and remark name of the author, the quoted message and the defaults of the bookkeeping columns.
import { chatType, type ChatType } from '../conversations/reply-rules';
import { parseJsonObject, textField } from '../view/types';
import type { InboundRecord } from '../protocol/inbound-record';
import { Action, Format } from '../protocol/codes';

export type { InboundRecord };

export interface AuthorNames {
  name: string;
  alias: string;
  /** JSON text of the quoted message, or "". */
  quote: string;
}

type MessageRow = Record<string, unknown> & {
  messageId: number;
  type: ChatType;
  action: string;
  sender: number;
  receiver: number;
  extra: number;
  name: string;
  timestamp: number;
};

const present = (v: unknown) => v !== undefined && v !== null && v !== '';
const num = (v: unknown, fallback: number) => (present(v) && Number.isFinite(Number(v)) ? Number(v) : fallback);

export function recordTimeOf(r: InboundRecord, now: () => number = Date.now): number {
  return num(r.timestamp, 0) || num(r.createTime, 0) || now();
}

/** A burn-after-reading message names its lifetime in the title: {"age": seconds}. */
export function withAge<T extends InboundRecord>(r: T): T {
  if (!String(r.title ?? '').includes('age')) return r;
  const age = Number(parseJsonObject(r.title).age);
  return Number.isFinite(age) && age > 0 ? { ...r, age } : r;
}

/**
 * The record as it is stored: a message the user sent from another device is kept under the action of an
 * ordinary one, seen from the user's side (109 -> "0" towards the peer in `extra`, 320 -> "3" in the group).
 */
export function storedForm(r: InboundRecord, userId: number): InboundRecord & { loading?: number } {
  const action = String(r.action);
  if (action === Action.OwnChatMessage) {
    return { ...r, action: Action.ChatMessage, loading: 0, sender: r.sender, extra: r.sender, receiver: r.extra ?? '' };
  }
  if (action === Action.OwnGroupMessage) {
    return { ...r, action: Action.GroupMessage, loading: 0, sender: r.sender, receiver: r.sender, extra: userId };
  }
  return r;
}

/** The quoted message's id, when the title names one (`qt`). */
export function quotedId(r: InboundRecord): string {
  return textField(parseJsonObject(r.title), 'qt');
}

/** The member name a group record carries in its title. */
export function titleName(r: InboundRecord): string {
  return textField(parseJsonObject(r.title), 'name');
}

/** Builds the row of a record already in its stored form (see `storedForm`). */
export function assembleMessage(r: InboundRecord, names: AuthorNames, now: () => number = Date.now): MessageRow {
  const time = recordTimeOf(r, now);
  const row: MessageRow = {
    messageId: Number(r.id),
    isLocal: num(r.isLocal, 0),
    type: chatType(r.action),
    action: String(r.action),
    sender: num(r.sender, 0),
    receiver: num(r.receiver, 0),
    name: names.name,
    alias: names.alias,
    title: String(r.title ?? ''),
    callTime: typeof r.callTime === 'string' ? r.callTime : '',
    content: String(r.content ?? ''),
    format: num(r.format, Format.Text),
    quote: names.quote,
    unread: num(r.unread, 1),
    loading: num(r.loading, 1),
    fail: num(r.fail, 0),
    readCount: 0,
    ageBegineTime: 0,
    appendixId: num(r.appendixId, -1),
    age: num(r.age, 0),
    timestamp: time,
    createtime: time,
    extra: num(r.extra, -1),
  };
  if (typeof r.uuid === 'string') row.uuid = r.uuid;
  return row;
}
