// The one way a message lands in a conversation, whether it came in or was made here (a received message, a
// call record, a group or contact notice, a service account's answer, a forwarded favorite, the chat's own
// echo, a sent message given its server id or marked failed, a chat opened before its first message): the row
// is stored, the conversation updated, the coalesced list refresh asked for, and the stored row itself
// announced, so an open chat merges what it is given instead of reading it back.
import { MessageService, type Row } from '../db';
import { chatType, type ConversationUpdate, type RoutePath } from '../conversations/reply-rules';
import { applyReplies, openEmptyConversation, replyTarget, type ReplyChanges } from './conversations';
import { Lookups, type FetchUserName, type Me } from './lookups';
import { assembleMessage, recordTimeOf, storedForm, withAge, type InboundRecord } from './message-row';
import type { Refresher } from './refresh';
import { confirmEchoes, echoesOf } from './own-copies';

interface Arrival {
  /** The Messages row to store. */
  row: Row;
  /** The party whose conversation it joins: the peer, the group, the service account or the system channel. */
  partyId: number;
  /** The message as the conversation sees it (`applyReplies`); without one the conversation is left as it is. */
  reply?: ConversationUpdate;
}

interface Landed {
  row: Row;
  chatid: number;
}

/** What "updateMessageList" carries for a stored or changed row; `reset` as the chat view reads it. */
export interface MessageAnnouncement {
  id: number;
  chatid: number;
  row: Row;
  reset?: 1 | 2;
}

interface LandingDeps {
  session: () => Me | null;
  route: () => RoutePath | null | undefined;
  /** Announces landed rows (the bus's `emit`, which the dispatcher hands on). */
  emit: (event: 'updateMessageList', payload: MessageAnnouncement) => void;
  refresher: Pick<Refresher, 'request'>;
  fetchUserName?: FetchUserName;
  now?: () => number;
}

/** A stored row as its conversation sees it: the conversation names its latest message by server id. */
function replyOfRow(row: Row): ConversationUpdate {
  const text = (v: unknown) => (v === undefined || v === null ? undefined : String(v));
  return {
    id: Number(row.messageId),
    action: String(row.action),
    sender: Number(row.sender),
    receiver: Number(row.receiver),
    extra: row.extra === undefined ? undefined : Number(row.extra),
    content: text(row.content),
    title: text(row.title),
    age: Number(row.age) || 0,
    timestamp: Number(row.timestamp) || undefined,
  };
}

export class Landing {
  constructor(private readonly deps: LandingDeps) {}

  private readonly now = () => (this.deps.now ?? Date.now)();

  /**
   * Records in the shape the server sends (received ones, or made here in that shape): rows built, then landed.
   * The conversation is the record's party (its sender, the peer in `extra` for 109) unless `partyId` names it.
   */
  async landRecords(records: readonly InboundRecord[], partyId?: number): Promise<Landed[]> {
    const session = this.deps.session();
    if (!session || !records.length) return [];
    const lookups = new Lookups(session, this.deps.fetchUserName);
    const stored = records.map((r) => storedForm(withAge(r), session.userId));
    await lookups.prefetch(stored);
    const arrivals: Arrival[] = [];
    for (let i = 0; i < records.length; i++) {
      const row = assembleMessage(stored[i], await lookups.authorNames(stored[i]), this.now);
      const target = replyTarget({ ...withAge(records[i]), timestamp: recordTimeOf(records[i], this.now) } as ConversationUpdate);
      arrivals.push({ row, partyId: partyId ?? target.partyId, reply: target.record });
    }
    return this.land(arrivals, lookups);
  }

  /**
   * A row made here (an echo, a notice only this device knows of): landed in the conversation of `partyId`, which
   * takes it as its latest message unless `join` is false. Resolves with the stored row, or null when refused.
   */
  async landRow(row: Row, partyId: number, join = true): Promise<Row | null> {
    const [landed] = await this.land([{ row, partyId, reply: join ? replyOfRow(row) : undefined }]);
    return landed?.row ?? null;
  }

  /**
   * A row stored earlier that changed (a sent message given its server id, or marked failed): its conversation
   * takes it as its latest message, the row is announced in place, and the list refresh is asked for and waited
   * for, so the list shows the change when this resolves.
   */
  async landChange(row: Row, partyId: number): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    const ctx = { ...session, route: this.deps.route() };
    const changes = await applyReplies([{ record: replyOfRow(row), partyId }], ctx, new Lookups(session, this.deps.fetchUserName));
    this.deps.emit('updateMessageList', { id: Number(row.id), chatid: partyId, row, reset: 2 });
    await this.deps.refresher.request({ ...changes, list: true });
  }

  /**
   * A chat opened before it holds any message (from a person, a group or a service account): its conversation
   * is made, read and naming no message yet, unless it exists. Resolves once the list shows it.
   */
  async openConversation(action: string, partyId: number): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    const ctx = { ...session, route: this.deps.route() };
    await openEmptyConversation(chatType(action), partyId, ctx, new Lookups(session, this.deps.fetchUserName), this.now());
    await this.deps.refresher.request({ list: true });
  }

  /**
   * Stores the rows (a server id already stored, or deleted here, is skipped; the server's copy of a message
   * whose echo is stored here confirms that echo instead), updates their conversations in order, asks for the
   * list refresh and announces each stored row. Resolves once rows and conversations are stored; the refresh
   * follows on its own.
   */
  async land(arrivals: readonly Arrival[], lookups?: Lookups): Promise<Landed[]> {
    const session = this.deps.session();
    if (!session || !arrivals.length) return [];
    const gone = await MessageService.goneIds(arrivals.map((a) => Number(a.row.messageId)));
    const kept = gone.size ? arrivals.filter((a) => !gone.has(Number(a.row.messageId))) : arrivals;
    const echoes = await echoesOf(kept.map((a) => a.row), session.userId);
    const inserted = await MessageService.insert((echoes.size ? kept.filter((a) => !echoes.has(a.row)) : kept).map((a) => a.row));
    const confirmed = echoes.size ? [...(await confirmEchoes(echoes)).values()] : [];
    const targets = kept.flatMap((a) => (a.reply ? [{ record: a.reply, partyId: a.partyId }] : []));
    let changes: ReplyChanges = { tabs: false };
    if (targets.length) {
      const ctx = { ...session, route: this.deps.route() };
      changes = await applyReplies(targets, ctx, lookups ?? new Lookups(session, this.deps.fetchUserName));
    }
    // Not waited for: the recount and reload are merged with those of the messages that follow.
    void this.deps.refresher.request(changes);
    const partyOf = new Map<number, number>();
    for (const a of kept) if (!partyOf.has(Number(a.row.messageId))) partyOf.set(Number(a.row.messageId), a.partyId);
    const landed = inserted.map((row) => ({ row, chatid: partyOf.get(Number(row.messageId)) ?? 0 }));
    for (const { row, chatid } of landed) this.deps.emit('updateMessageList', { id: Number(row.id), chatid, row });
    const echoed = confirmed.map((row) => ({ row, chatid: partyOf.get(Number(row.messageId)) ?? 0 }));
    for (const { row, chatid } of echoed) this.deps.emit('updateMessageList', { id: Number(row.id), chatid, row, reset: 2 });
    return [...landed, ...echoed];
  }
}
