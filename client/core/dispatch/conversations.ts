// Keeping conversations (Replys rows) current as messages are stored (`applyReplies`), and the coalesced
// recounts and reloads behind them. Every stored record updates its conversation at once; the badge recount,
// the tab badges and the list reload that follow are merged, so a burst of records costs one of each.
import { ReplyService, type Row } from '../db';
import { CONVERSATION_ACTION, replyBody } from '../conversations/reply-body';
import { chatType, planReplyUpdate, type ChatType, type ConversationUpdate, type RoutePath } from '../conversations/reply-rules';
import type { Lookups, Me } from './lookups';
import { recountAndUpdate } from './bulk';
import { Action } from '../protocol/codes';

interface ConversationContext extends Me {
  route: RoutePath | null | undefined;
}

interface ReplyTarget {
  record: ConversationUpdate;
  /** The other party: the peer, the group, the service account or the system channel. */
  partyId: number;
}

/** The party and the user of a record (`isReply` arguments): 109 is about the peer in `extra`. */
export function replyTarget(record: ConversationUpdate): ReplyTarget {
  const action = String(record.action);
  return { record, partyId: Number(action === Action.OwnChatMessage ? record.extra : record.sender) };
}

const keyOf = (kind: string | undefined, partyId: number) => `${kind}:${partyId}`;

/** What a batch of `isReply` calls left to do: whether the tab badges must be recounted. */
export interface ReplyChanges {
  tabs: boolean;
}

/**
 * Applies `isReply` to records in order. Conversations are read once per batch and written once at the end;
 * the result is the same as updating after each record.
 */
export async function applyReplies(targets: readonly ReplyTarget[], ctx: ConversationContext, lookups: Lookups): Promise<ReplyChanges> {
  const entries = new Map<string, { row: Row; kind: ChatType; partyId: number; fresh: boolean; recount: boolean }>();
  const changes: ReplyChanges = { tabs: false };
  const parties = [...new Set(targets.map((t) => t.partyId).filter(Number.isFinite))];
  const existing = new Map<string, Row>();
  if (parties.length) {
    for (const row of await ReplyService.getTable({ receiver: ctx.userId, sender: { in: parties } })) {
      existing.set(keyOf(row.type, Number(row.sender)), row);
    }
  }

  for (const { record, partyId } of targets) {
    if (!Number.isFinite(partyId)) continue;
    const kind = chatType(record.action);
    const key = keyOf(kind, partyId);
    let entry = entries.get(key);
    if (!entry) {
      const found = existing.get(key);
      if (!found) {
        const rows = await lookups.partyRows(kind, partyId);
        const body = replyBody(record, partyId, ctx.userId, { route: ctx.route, userName: ctx.userName, rows });
        entries.set(key, { row: body, kind, partyId, fresh: true, recount: false });
        // Any new badge changes the tabs, the system channel's included.
        if (body.badge > 0) changes.tabs = true;
        continue;
      }
      entry = { row: found, kind, partyId, fresh: false, recount: false };
      entries.set(key, entry);
    }
    const plan = planReplyUpdate(entry.row as never, record, ctx);
    if (plan.symbols !== undefined) entry.row.symbols = plan.symbols;
    if (plan.clearRemove) entry.row.remove = 0;
    entry.row.updatetime = plan.updatetime;
    entry.row.messageId = plan.messageId;
    if (plan.recountBadge) entry.recount = changes.tabs = true;
  }

  const fresh = [...entries.values()].filter((e) => e.fresh);
  if (fresh.length) {
    const stored = await ReplyService.insert(fresh.map((e) => e.row));
    const ids = new Map(stored.map((r) => [keyOf(r.type, Number(r.sender)), Number(r.id)]));
    const raced: typeof fresh = [];
    for (const e of fresh) {
      e.row.id = ids.get(keyOf(e.kind, e.partyId));
      if (e.row.id === undefined) raced.push(e);
    }
    // Created meanwhile by another writer (a message being sent): bring that row up to date instead.
    if (raced.length) {
      const rows = await ReplyService.getTable({ receiver: ctx.userId, sender: { in: raced.map((e) => e.partyId) } });
      for (const e of raced) {
        const row = rows.find((r) => r.type === e.kind && Number(r.sender) === e.partyId);
        if (!row) continue;
        Object.assign(e, { fresh: false, recount: true });
        changes.tabs = true;
        e.row = { ...row, updatetime: e.row.updatetime, messageId: e.row.messageId, remove: 0, symbols: e.row.symbols ?? row.symbols };
      }
    }
  }
  const written = [...entries.values()].filter((e) => e.row.id !== undefined);
  // The badges are recounted (`recountAndUpdate`) in the same write; the rows it counts are already stored.
  const recounted = written.filter((e) => e.recount);
  const updatesFrom = (badges: number[]) => {
    const badgeOf = new Map(recounted.map((e, i) => [e, badges[i]]));
    return written.flatMap((e) => {
      const values: Row = {};
      if (!e.fresh) {
        const { symbols, remove, updatetime, messageId } = e.row;
        Object.assign(values, { remove, updatetime, messageId }, symbols !== undefined ? { symbols } : {});
      }
      if (badgeOf.has(e)) values.badge = badgeOf.get(e);
      return Object.keys(values).length ? [{ id: Number(e.row.id), values }] : [];
    });
  };
  if (written.some((e) => e.recount || !e.fresh)) {
    await recountAndUpdate(recounted.map((e) => unreadCondition(e.kind, e.partyId, ctx.userId)), updatesFrom);
  }
  return changes;
}

/**
 * The conversation of a chat opened before it holds any message (started from a person, a group or a service
 * account): made as its first message would make it, but read and naming no message yet. An existing one is
 * left as it is. True when one was made.
 */
export async function openEmptyConversation(kind: ChatType, partyId: number, ctx: ConversationContext, lookups: Lookups, now: number): Promise<boolean> {
  if (!Number.isFinite(partyId)) return false;
  const [existing] = await ReplyService.getTable({ receiver: ctx.userId, type: kind, sender: partyId });
  if (existing) return false;
  const placeholder: ConversationUpdate = { id: 0, action: CONVERSATION_ACTION[kind], sender: partyId, receiver: ctx.userId, extra: ctx.userId, content: '', timestamp: now };
  const body = replyBody(placeholder, partyId, ctx.userId, { route: ctx.route, userName: ctx.userName, rows: await lookups.partyRows(kind, partyId) });
  return (await ReplyService.insert([{ ...body, badge: 0, messageId: 0 }])).length > 0;
}

function unreadCondition(kind: ChatType, partyId: number, userId: number): Record<string, unknown> {
  const condition: Record<string, unknown> = { type: kind, sender: partyId, unread: 1 };
  if (kind === 'group') condition.extra = { '!=': userId };
  return condition;
}
