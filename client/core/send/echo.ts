// The local echo: the row an outgoing message is stored and shown as before the server has answered.
import { chatType } from '@/core/conversations/reply-rules';
import { withLocalId } from '@/core/dispatch/own-copies';
import type { ChatTarget, Me, OutgoingRow } from './types';
import { Action } from '../protocol/codes';

let lastProvisional = 0;

/**
 * A provisional server id: the send time, made strictly increasing, because `messageId` is unique in the store
 * and two messages sent within one millisecond (a screenshot and its text, a contact card burst) would
 * otherwise collide and the second would be lost.
 */
export function provisionalId(now: number): number {
  lastProvisional = Math.max(now, lastProvisional + 1);
  return lastProvisional;
}

export interface Draft {
  content: string;
  format: number;
  title: string;
  /** Row id of the local media copy (Chatappendixs), -1 for none. */
  appendixId?: number;
  /** JSON of the quoted message's row, so the user's own bubble shows what it quotes. */
  quote?: string;
}

/** Builds the echoed row for a message the user writes into `target`. */
export function buildEcho(target: ChatTarget, me: Me, draft: Draft, now: number, burnEnabled = true): OutgoingRow {
  const group = target.chataction === Action.GroupMessage;
  const time = provisionalId(now);
  return {
    messageId: time,
    isLocal: 0,
    type: chatType(target.chataction),
    action: target.chataction,
    sender: group ? target.chatid : me.id,
    receiver: group ? me.id : target.chatid,
    extra: me.id,
    name: me.name,
    alias: '',
    // The server keeps the title in the copy it holds for my other devices, which then names this echo.
    title: withLocalId(draft.title, time),
    callTime: '',
    content: draft.content,
    format: draft.format,
    quote: draft.quote ?? '',
    unread: 1,
    loading: target.removed ? 0 : 1,
    fail: target.removed ? 1 : 0,
    readCount: 0,
    ageBegineTime: 0,
    appendixId: draft.appendixId ?? -1,
    age: burnEnabled && Number(target.age) > 0 ? Number(target.age) : 0,
    timestamp: time,
    createtime: time,
  };
}
