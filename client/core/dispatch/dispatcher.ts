// The inbound dispatcher: acknowledges live records, routes them by action code, stores chat messages with their
// conversations, carries out the chat-side events and announces every change on the page's bus. Live records
// are acknowledged as they arrive but handled one after another in arrival order, so the messages of a
// conversation are stored in the order the server sent them.
import { MessageService, type Row } from '../db';
import type { ReplyRecord, RoutePath } from '../conversations/reply-rules';
import { prepareMomentRecord, notHandleCode, routeLive, routeOffline, type Route } from './actions';
import { applyReplies, replyTarget, type ConversationContext } from './conversations';
import { membersRead, peerRead, recall, typing, type EventContext } from './events';
import { Lookups, type FetchUserName } from './lookups';
import { assembleMessage, recordTimeOf, storedForm, withAge, type InboundRecord } from './message-row';
import type { Refresher } from './refresh';

export interface Envelope {
  code?: number;
  data?: unknown;
}

export interface DispatcherDeps {
  session: () => { userId: number; userName: string } | null;
  route: () => RoutePath | null | undefined;
  api: {
    receive: (id: number | string, action: string) => Promise<Envelope>;
    receiveAll: () => Promise<Envelope>;
    lookupOffline: () => Promise<Envelope>;
    fetchUserName?: FetchUserName;
  };
  emit: (event: string, payload?: unknown) => void;
  refresher: Refresher;
  /** The alert for a new message (chime, pop-up, tray, desktop notification); not waited for. */
  notifyNewMessage?: (record: InboundRecord) => unknown;
  loggedInElsewhere?: (record: InboundRecord) => unknown;
  accountDisabled?: (record: InboundRecord) => unknown;
  checkCall?: (record: InboundRecord) => unknown;
  now?: () => number;
}

/** Handlers of events that later features own (friends, groups, service accounts, organization, moments). */
export type EventHandler = (record: InboundRecord) => Promise<unknown> | unknown;

const OFFLINE_CHUNK = 2000;
const LIVE_BATCH = 500;

interface InboxEntry {
  record: InboundRecord;
  ack: Promise<boolean>;
  /** Set once the acknowledgement has answered. */
  acked: boolean | undefined;
  done: () => void;
}
const SEEN_LIMIT = 2000;

export class Dispatcher {
  private tail: Promise<unknown> = Promise.resolve();
  private readonly inbox: InboxEntry[] = [];
  private draining = false;
  private readonly seen = new Set<string>();
  private readonly extraHandlers = new Map<string, EventHandler>();
  private callHandler: EventHandler | undefined;

  constructor(private readonly deps: DispatcherDeps) {}

  /** Installs the handler of an action the chat side does not handle itself. */
  onEvent(action: string, handler: EventHandler): void {
    this.extraHandlers.set(String(action), handler);
  }

  /** Installs the call handler (`checkCall`) that the call feature owns. */
  onCall(handler: EventHandler): void {
    this.callHandler = handler;
  }

  /** The live dispatcher (`onMessageReceived`). Resolves when the record has been handled. */
  handleInbound(record: InboundRecord): Promise<void> {
    const ack = notHandleCode(record.action) ? Promise.resolve(true) : this.acknowledge(record);
    return new Promise<void>((done) => {
      const entry: InboxEntry = { record, ack, acked: undefined, done };
      void ack.then((ok) => (entry.acked = ok));
      this.inbox.push(entry);
      this.pump();
    });
  }

  private pump(): void {
    if (this.draining) return;
    this.draining = true;
    const run = this.tail.then(() => this.drain());
    this.tail = run
      .catch((error) => console.warn('推送消息处理失败', error))
      .finally(() => {
        this.draining = false;
        if (this.inbox.length) this.pump();
      });
  }

  // Handles the inbox in arrival order. Chat messages that are already acknowledged when their turn comes are
  // stored together, so a busy stream costs one store write and one list refresh per batch, not per message.
  private async drain(): Promise<void> {
    while (this.inbox.length) {
      const head = this.inbox[0];
      await head.ack;
      if (routeLive(head.record.action).route !== 'message' || !head.acked) {
        this.inbox.shift();
        try {
          if (head.acked) await this.live(head.record);
        } catch (error) {
          console.warn('推送消息处理失败', error);
        } finally {
          head.done();
        }
        continue;
      }
      const batch: InboxEntry[] = [];
      while (batch.length < LIVE_BATCH && this.inbox.length) {
        const next = this.inbox[0];
        if (next.acked === undefined || routeLive(next.record.action).route !== 'message') break;
        this.inbox.shift();
        if (next.acked) batch.push(next);
        else next.done(); // not acknowledged: the server keeps it for the next offline fetch
      }
      try {
        for (const { record } of batch) if (routeLive(record.action).notify && this.firstSight(record)) void this.alert(record);
        await this.handleMessages(batch.map((e) => e.record));
      } catch (error) {
        console.warn('推送消息处理失败', error);
      } finally {
        batch.forEach((e) => e.done());
      }
    }
  }

  private async acknowledge(record: InboundRecord): Promise<boolean> {
    try {
      const answer = await this.deps.api.receive(record.id, String(record.action));
      return !answer || answer.code === undefined || answer.code === 200;
    } catch {
      return false; // the server keeps the record for the next offline fetch
    }
  }

  private async live(record: InboundRecord): Promise<void> {
    const { route, notify } = routeLive(record.action);
    if (route === 'loggedInElsewhere') return void this.deps.loggedInElsewhere?.(record);
    if (route === 'accountDisabled') return void this.deps.accountDisabled?.(record);
    if (notify && this.firstSight(record)) void this.alert(record);
    await this.handle(route, record);
  }

  // A record pushed twice alerts once; storing it twice is prevented by the store's unique server id.
  private firstSight(record: InboundRecord): boolean {
    const key = `${record.action}:${record.id}`;
    if (this.seen.has(key)) return false;
    this.seen.add(key);
    if (this.seen.size > SEEN_LIMIT) this.seen.delete(this.seen.values().next().value as string);
    return true;
  }

  private async alert(record: InboundRecord): Promise<void> {
    try {
      await this.deps.notifyNewMessage?.(record);
    } catch (error) {
      console.warn('消息通知发送失败', error);
    }
  }

  private async handle(route: Route, record: InboundRecord): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    if (route === 'message') return this.handleMessages([record]);
    if (route === 'event') return this.handleEvent(record);
    if (route === 'moment') return this.handleEvent(prepareMomentRecord(record as never, session.userId));
    if (route === 'call') await (this.callHandler ?? this.deps.checkCall)?.(record);
  }

  /** `handleMessage` over a run of records: store each, update its conversation, announce the new rows. */
  async handleMessages(records: readonly InboundRecord[]): Promise<void> {
    const session = this.deps.session();
    if (!session || !records.length) return;
    const lookups = new Lookups(session, this.deps.api.fetchUserName);
    const storedForms = records.map((r) => storedForm(withAge(r), session.userId));
    await lookups.prefetch(storedForms);
    const rows: Row[] = [];
    for (const stored of storedForms) rows.push(assembleMessage(stored, await lookups.authorNames(stored), this.now));
    const inserted = await MessageService.insert(rows);
    const ctx: ConversationContext = { ...session, route: this.deps.route() };
    const changes = await applyReplies(records.map((r) => replyTarget({ ...withAge(r), timestamp: recordTimeOf(r, this.now) } as ReplyRecord)), ctx, lookups);
    // Not waited for: the recount and reload are merged with those of the records that follow.
    void this.deps.refresher.request(changes);
    const byServerId = new Map(inserted.map((row) => [Number(row.messageId), row]));
    for (const record of records) {
      const row = byServerId.get(Number(record.id));
      if (!row) continue;
      byServerId.delete(Number(record.id));
      const chatid = Number(String(record.action) === '109' ? record.extra : record.sender);
      this.deps.emit('updateMessageList', { id: row.id, chatid });
    }
  }

  /** `handleEvent` for the chat side; other actions go to the handlers later features install. */
  async handleEvent(record: InboundRecord): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    const ctx: EventContext = { userId: session.userId, route: this.deps.route(), now: this.now, emit: this.deps.emit };
    switch (String(record.action)) {
      case '100':
        await peerRead(record, ctx);
        return;
      case '321':
        await membersRead(record, ctx);
        return;
      case '101':
      case '310':
        if (await recall(record, ctx)) void this.deps.refresher.request({ list: true });
        return;
      case '108':
        typing(record, ctx);
        return;
    }
    await this.extraHandlers.get(String(record.action))?.(record);
  }

  /**
   * The offline list (`filterMessage`), strictly in order: runs of chat messages are stored together, each
   * event in its place between them. Acknowledged as a whole once everything is stored.
   */
  async filterMessage(records: readonly InboundRecord[]): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    let run: InboundRecord[] = [];
    const flush = async () => {
      if (run.length) await this.handleMessages(run);
      run = [];
    };
    for (const record of records) {
      const route = routeOffline(record.action);
      if (route === 'message') {
        run.push(record);
        if (run.length >= OFFLINE_CHUNK) await flush();
        continue;
      }
      await flush();
      try {
        await this.handle(route, record);
      } catch (error) {
        console.warn('离线消息处理失败', error);
      }
    }
    await flush();
  }

  /** `getOfflines`: fetch the offline list, handle it, and acknowledge it when something was handled. */
  async getOfflines(): Promise<number> {
    const answer = await this.deps.api.lookupOffline();
    if (!answer || answer.code !== 200 || !Array.isArray(answer.data) || !answer.data.length) return 0;
    const records = answer.data as InboundRecord[];
    await this.enqueue(() => this.filterMessage(records));
    await this.deps.api.receiveAll();
    return records.length;
  }

  // The offline list waits for live records being handled, and live records wait for it.
  private enqueue<T>(work: () => Promise<T>): Promise<T> {
    const run = this.tail.then(work);
    this.tail = run.catch(() => undefined);
    return run;
  }

  private readonly now = () => (this.deps.now ?? Date.now)();
}
