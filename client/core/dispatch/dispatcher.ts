// The inbound dispatcher: routes records by action code, lands chat messages in their conversations through
// the landing path, carries out the chat-side events, and acknowledges each record only once it is stored (or
// known as a duplicate by its server id) and its handler has finished. A record whose handler fails is left
// unacknowledged, so the server offers it again with the next offline list (fetched at every bind); one that
// keeps failing is set aside with a log line. Live records are handled one after another in arrival order, and
// those that come in after an offline list was asked for wait until it is stored, so the messages of a
// conversation are stored in the order the server sent them.
import { prepareMomentRecord, acknowledgedAction, routeLive, routeOffline, type Route } from './actions';
import { membersRead, peerRead, recall, typing, type EventContext } from './events';
import type { FetchUserName } from './lookups';
import { Landing } from './landing';
import { createLedger, MAX_ATTEMPTS, recordKey, type DeliveryLedger } from './ledger';
import type { InboundRecord } from './message-row';
import type { RoutePath } from '../conversations/reply-rules';
import type { Refresher } from './refresh';
import { Action } from '../protocol/codes';
import type { Emit } from '../bus-events';

export interface Envelope {
  code?: number;
  data?: unknown;
}

interface DispatcherDeps {
  session: () => { userId: number; userName: string } | null;
  route: () => RoutePath | null | undefined;
  api: {
    receive: (id: number | string, action: string) => Promise<Envelope>;
    receiveAll: () => Promise<Envelope>;
    lookupOffline: () => Promise<Envelope>;
    fetchUserName?: FetchUserName;
  };
  emit: Emit;
  refresher: Refresher;
  /** Failed attempts per record; in memory unless the window gives one that outlives a reload. */
  ledger?: DeliveryLedger;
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
const SEEN_LIMIT = 2000;
/** Acknowledgements in flight at once when the offline list is acknowledged record by record. */
const ACK_PARALLEL = 8;

interface StoredList {
  records: InboundRecord[];
  left: InboundRecord[];
}

interface InboxEntry {
  record: InboundRecord;
  done: () => void;
  /** Its place in the order records came in. */
  arrival: number;
}

/** A record offered by the server, as far as it can be handled: an id and an action. */
function isRecord(value: unknown): value is InboundRecord {
  if (!value || typeof value !== 'object') return false;
  const { id, action } = value as { id?: unknown; action?: unknown };
  return (typeof id === 'string' || typeof id === 'number') && String(id) !== '' && typeof action === 'string' && action !== '';
}

export class Dispatcher {
  private tail: Promise<unknown> = Promise.resolve();
  private readonly inbox: InboxEntry[] = [];
  private draining = false;
  private readonly seen = new Set<string>();
  private readonly handledEvents = new Set<string>();
  private readonly extraHandlers = new Map<string, EventHandler>();
  private callHandler: EventHandler | undefined;
  private readonly ledger: DeliveryLedger;
  readonly landing: Landing;

  constructor(private readonly deps: DispatcherDeps) {
    this.ledger = deps.ledger ?? createLedger();
    this.landing = new Landing({
      session: deps.session,
      route: deps.route,
      emit: deps.emit,
      refresher: deps.refresher,
      fetchUserName: deps.api.fetchUserName,
      now: deps.now,
    });
  }

  /** Installs the handler of an action the chat side does not handle itself. */
  onEvent(action: string, handler: EventHandler): void {
    this.extraHandlers.set(String(action), handler);
  }

  /** Installs the call handler (`checkCall`) that the call feature owns. */
  onCall(handler: EventHandler): void {
    this.callHandler = handler;
  }

  /** The live dispatcher (`onMessageReceived`). Resolves when the record has been handled and acknowledged. */
  handleInbound(record: InboundRecord): Promise<void> {
    if (!isRecord(record)) return Promise.resolve();
    return new Promise<void>((done) => {
      this.inbox.push({ record, done, arrival: this.arrivals++ });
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

  // Handles the inbox in arrival order. Chat messages waiting together are stored together, so a busy stream
  // costs one store write and one list refresh per batch, not per message.
  private async drain(): Promise<void> {
    while (this.ready()) {
      const head = this.inbox[0];
      const { route, notify } = routeLive(head.record.action);
      if (route !== 'message') {
        this.inbox.shift();
        if (route === 'loggedInElsewhere' || route === 'accountDisabled') {
          await this.endLogin(route, head);
          continue;
        }
        if (notify && this.firstSight(head.record)) void this.alert(head.record);
        const ok = await this.attempt(head.record, () => this.handle(route, head.record));
        this.finish(head, ok);
        continue;
      }
      const batch: InboxEntry[] = [];
      while (batch.length < LIVE_BATCH && this.ready() && routeLive(this.inbox[0].record.action).route === 'message') {
        batch.push(this.inbox.shift()!);
      }
      for (const { record } of batch) if (routeLive(record.action).notify && this.firstSight(record)) void this.alert(record);
      const records = batch.map((e) => e.record);
      if (await this.attempt(null, () => this.handleMessages(records))) {
        batch.forEach((e) => this.finish(e, true));
        continue;
      }
      // One of them failed: each on its own, so only the faulty one waits for the next offline list.
      for (const entry of batch) this.finish(entry, await this.attempt(entry.record, () => this.handleMessages([entry.record])));
    }
  }

  // The login-ending notices: 998 is acknowledged first, since handling it ends the session the
  // acknowledgement needs; 999 is never acknowledged.
  private async endLogin(route: 'loggedInElsewhere' | 'accountDisabled', entry: InboxEntry): Promise<void> {
    try {
      if (route === 'accountDisabled') {
        await this.acknowledge(entry.record);
        await this.deps.accountDisabled?.(entry.record);
      } else await this.deps.loggedInElsewhere?.(entry.record);
    } catch (error) {
      console.warn('推送消息处理失败', error);
    } finally {
      entry.done();
    }
  }

  /** Runs a handler; false when it threw (the record is then counted as failed, when one is named). */
  private async attempt(record: InboundRecord | null, work: () => Promise<unknown>): Promise<boolean> {
    if (!this.deps.session()) return false;
    try {
      await work();
      return true;
    } catch (error) {
      if (record) console.warn(`推送记录处理失败（${recordKey(record)}）`, error);
      return false;
    }
  }

  /**
   * After handling: acknowledged when it went through, or when it has failed too often (set aside); otherwise
   * left for the next offline list. True when the record is done with.
   */
  private settled(record: InboundRecord, ok: boolean): boolean {
    const key = recordKey(record);
    if (ok) {
      this.ledger.forget(key);
      return true;
    }
    if (!this.deps.session()) return false;
    if (this.ledger.failed(key) < MAX_ATTEMPTS) return false;
    console.warn(`推送记录多次处理失败，已搁置（${key}）`, record);
    this.ledger.forget(key);
    return true;
  }

  private finish(entry: InboxEntry, ok: boolean): void {
    if (this.settled(entry.record, ok) && acknowledgedAction(entry.record.action)) {
      void this.acknowledge(entry.record).finally(entry.done);
    } else entry.done();
  }

  private async acknowledge(record: InboundRecord): Promise<boolean> {
    try {
      const answer = await this.deps.api.receive(record.id, String(record.action));
      return !answer || answer.code === undefined || answer.code === 200;
    } catch {
      return false; // the server offers it again with the next offline list; its server id keeps it single
    }
  }

  // A record pushed twice alerts once; storing it twice is prevented by the store's unique server id.
  private firstSight(record: InboundRecord): boolean {
    const key = recordKey(record);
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

  // An event offered twice (live, then again in an offline list fetched before its acknowledgement arrived)
  // is carried out once: not every event is harmless twice (a read receipt counts a reader).
  private async handle(route: Route, record: InboundRecord): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    if (route === 'message') return void (await this.handleMessages([record]));
    if (route === 'none') return;
    const key = recordKey(record);
    if (this.handledEvents.has(key)) return;
    if (route === 'event') await this.handleEvent(record);
    else if (route === 'moment') await this.handleEvent(prepareMomentRecord(record, session.userId));
    else if (route === 'call') await (this.callHandler ?? this.deps.checkCall)?.(record);
    this.handledEvents.add(key);
    if (this.handledEvents.size > SEEN_LIMIT) this.handledEvents.delete(this.handledEvents.values().next().value as string);
  }

  /** The product's `handleMessage`, over a run of records: each lands in its conversation (`Landing.landRecords`). */
  async handleMessages(records: readonly InboundRecord[]): Promise<void> {
    await this.landing.landRecords(records);
  }

  /** `handleEvent` for the chat side; other actions go to the handlers later features install. */
  async handleEvent(record: InboundRecord): Promise<void> {
    const session = this.deps.session();
    if (!session) return;
    const ctx: EventContext = { userId: session.userId, route: this.deps.route(), now: this.now, emit: this.deps.emit };
    switch (String(record.action)) {
      case Action.PeerRead:
        await peerRead(record, ctx);
        return;
      case Action.MembersRead:
        await membersRead(record, ctx);
        return;
      case Action.ChatRecalled:
      case Action.GroupRecalled:
        if (await recall(record, ctx)) void this.deps.refresher.request({ list: true });
        return;
      case Action.Typing:
        typing(record, ctx);
        return;
    }
    await this.extraHandlers.get(String(record.action))?.(record);
  }

  /**
   * The offline list (`filterMessage`), strictly in order: runs of chat messages are stored together, each
   * event in its place between them. Resolves with the records to leave unacknowledged for the next list.
   */
  async filterMessage(records: readonly InboundRecord[]): Promise<InboundRecord[]> {
    if (!this.deps.session()) return [...records];
    const left: InboundRecord[] = [];
    const settle = (record: InboundRecord, ok: boolean) => {
      if (!this.settled(record, ok)) left.push(record);
    };
    let run: InboundRecord[] = [];
    const flush = async () => {
      const batch = run;
      run = [];
      if (!batch.length) return;
      if (await this.attempt(null, () => this.handleMessages(batch))) return batch.forEach((r) => settle(r, true));
      for (const record of batch) settle(record, await this.attempt(record, () => this.handleMessages([record])));
    };
    for (const record of records) {
      const route = routeOffline(record.action);
      if (route === 'message') {
        run.push(record);
        if (run.length >= OFFLINE_CHUNK) await flush();
        continue;
      }
      await flush();
      settle(record, await this.attempt(record, () => this.handle(route, record)));
    }
    await flush();
    return left;
  }

  /**
   * `getOfflines`: fetch the offline list and handle it. When everything went through it is acknowledged as a
   * whole; otherwise record by record, leaving out the ones to try again.
   */
  async getOfflines(): Promise<number> {
    // One list at a time: the server's "all" means everything up to its newest listing, so an acknowledgement
    // of an earlier list while a later one is being handled would drop records nobody stored yet (start-up and
    // the first bind both ask for the list).
    // The list takes its place in the queue now, before its answer: records pushed while it is on its way were
    // sent after the ones it holds, and storing them first would give a conversation's rows (whose order the
    // chat and its unread line follow) an order the messages never had.
    const previous = this.offlineTurn;
    this.listsAsked.push(this.arrivals);
    const listed = this.enqueue(async () => {
      try {
        await previous;
        return await this.fetchAndStore();
      } finally {
        this.listsAsked.shift();
      }
    });
    const turn = listed.then((list) => this.acknowledgeList(list));
    this.offlineTurn = turn.catch(() => undefined);
    return turn;
  }

  private offlineTurn: Promise<unknown> = Promise.resolve();
  /** For each offline list waiting in the queue, the first record that came in after it was asked for. */
  private readonly listsAsked: number[] = [];
  private arrivals = 0;

  // Whether the inbox's first record may be handled now. Records that came in after an offline list was asked
  // for wait for it: what it holds was sent before them (those that came in earlier, before a reconnection,
  // were sent before what it holds).
  private ready(): boolean {
    return this.inbox.length > 0 && this.inbox[0].arrival < (this.listsAsked[0] ?? Infinity);
  }

  /** The list's records and those of them to leave for the next list, once stored; null without a list. */
  private async fetchAndStore(): Promise<StoredList | null> {
    const answer = await this.deps.api.lookupOffline();
    if (!answer || answer.code !== 200 || !Array.isArray(answer.data) || !answer.data.length) return null;
    const records = answer.data.filter(isRecord);
    return { records, left: await this.filterMessage(records) };
  }

  private async acknowledgeList(list: StoredList | null): Promise<number> {
    if (!list) return 0;
    const { records, left } = list;
    if (!left.length) {
      await this.deps.api.receiveAll();
      return records.length;
    }
    const retry = new Set(left);
    const done = records.filter((r) => !retry.has(r) && acknowledgedAction(r.action));
    for (let i = 0; i < done.length; i += ACK_PARALLEL) {
      await Promise.all(done.slice(i, i + ACK_PARALLEL).map((r) => this.acknowledge(r)));
    }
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
