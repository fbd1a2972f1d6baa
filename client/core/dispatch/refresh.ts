// The follow-up work of stored records, merged: badge recounts of the touched conversations, the tab badges and
// the list reload. Requests made while a refresh is waiting or running are folded into the next one, so a
// burst (a catch-up, a busy group) costs a few refreshes instead of one per record.
import { DisturbService, MessageService, NewService, ReplyService, type Row } from '../db';
import { tabBadges, type TabBadges } from '../conversations/badges';
import type { ChatType } from '../conversations/reply-rules';
import { recountReplyBadge, type ReplyChanges } from './conversations';

export interface RefreshTarget {
  userId: () => number | null;
  /** The conversation list, in list order, joined with each latest message. */
  onList: (rows: Row[]) => void;
  onBadges: (badges: TabBadges) => void;
}

/** `handleTabBarBadge`'s reads: the unread messages of each kind, the mute list and unread friend requests. */
export async function countTabBadges(userId: number): Promise<TabBadges> {
  const kinds: ChatType[] = ['chat', 'system', 'official'];
  const [disturbs, requests, group, ...others] = await Promise.all([
    DisturbService.getTable(),
    NewService.getTotals({ unread: 1 }),
    MessageService.getTable({ type: 'group', unread: 1 }),
    ...kinds.map((type) => MessageService.getTable({ type, unread: 1, receiver: userId })),
  ]);
  return tabBadges([...group, ...others.flat()] as never, disturbs as never, requests, userId);
}

export async function loadReplyList(userId: number): Promise<Row[]> {
  return ReplyService.getListWithMsg({ receiver: userId });
}

export class Refresher {
  private recount = new Map<string, { id: number; kind: ChatType; partyId: number }>();
  private tabs = false;
  private list = false;
  private running: Promise<void> | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private waiters: Array<() => void> = [];

  /** @param delayMs how long to wait for more requests before refreshing. */
  constructor(
    private readonly target: RefreshTarget,
    private readonly delayMs = 16,
  ) {}

  /** Asks for a refresh; resolves once a refresh that includes this request has finished. */
  request(changes: Partial<ReplyChanges> & { list?: boolean } = {}): Promise<void> {
    for (const [k, v] of changes.recount ?? []) this.recount.set(k, v);
    if (changes.tabs || changes.recount?.size) this.tabs = true;
    if (changes.list !== false) this.list = true;
    const done = new Promise<void>((resolve) => this.waiters.push(resolve));
    this.arm();
    return done;
  }

  private arm(): void {
    if (this.timer || this.running) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.running = this.run().finally(() => {
        this.running = null;
        if (this.waiters.length) this.arm();
      });
    }, this.delayMs);
  }

  private async run(): Promise<void> {
    const recount = [...this.recount.values()];
    const tabs = this.tabs;
    const list = this.list;
    const waiters = this.waiters;
    this.recount = new Map();
    this.tabs = this.list = false;
    this.waiters = [];
    try {
      const userId = this.target.userId();
      if (userId === null) return;
      for (const r of recount) await recountReplyBadge(r.id, r.kind, r.partyId, userId);
      if (tabs) this.target.onBadges(await countTabBadges(userId));
      if (list) this.target.onList(await loadReplyList(userId));
    } catch (error) {
      console.warn('会话列表刷新失败', error);
    } finally {
      waiters.forEach((w) => w());
    }
  }
}
