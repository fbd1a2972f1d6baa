// The follow-up work of stored records, merged: the tab badges and the list reload. Requests made while a refresh is waiting or running are folded into the next one, so a
// burst (a catch-up, a busy group) costs a few refreshes instead of one per record.
import { ReplyService, type Row } from '../db';
import { readTogether } from '../db/together';
import { mutedParties, type TabBadges } from '../conversations/badges';
import type { ChatType } from '../conversations/reply-rules';
import type { ReplyChanges } from './conversations';

const DISTURB_KIND: Record<ChatType, number> = { chat: 1, group: 2, system: 3, official: 4 };

interface RefreshTarget {
  userId: () => number | null;
  /** The conversation list, in list order, joined with each latest message. */
  onList: (rows: Row[]) => void;
  onBadges: (badges: TabBadges) => void;
}

/**
 * The tab badges: unread messages from others in unmuted conversations, and unread friend requests. The
 * counts are taken from the store's indexes (per kind, less the muted parties' own counts) instead of reading
 * every unread message, so a recount costs the same with ten unread messages or ten thousand.
 */
export function countTabBadges(userId: number): Promise<TabBadges> {
  // One turn of the store: the mute list, the friend requests and the message counts read together.
  return readTogether(['Disturbs', 'News', 'Messages'], async (read) => {
    const [disturbs, requests] = await Promise.all([read.rows('Disturbs'), read.total('News', { unread: 1 })]);
    const conditions = tabConditions(userId, disturbs);
    const results = await Promise.all(conditions.map((c) => read.total('Messages', c)));
    return tabBadges(conditions, results, requests);
  });
}

function tabConditions(userId: number, disturbs: Row[]): Row[] {
  const muted = [...mutedParties(disturbs as never)].map((key) => key.split(':').map(Number));
  const kinds: ChatType[] = ['chat', 'system', 'official', 'group'];
  // Group messages are "from others" by their author; the rest by being addressed to the user.
  const fromOthers = (type: ChatType) => (type === 'group' ? { extra: { '!=': userId } } : { receiver: userId });
  return kinds.flatMap((type) => [
    { type, unread: 1, ...fromOthers(type) },
    ...muted.filter(([kind]) => kind === DISTURB_KIND[type]).map(([, id]) => ({ type, sender: id, unread: 1, ...fromOthers(type) })),
  ]);
}

function tabBadges(conditions: Row[], results: number[], requests: number): TabBadges {
  // The first count of each kind is its total; the muted parties' counts that follow are taken off.
  const counts = conditions.map((c, i) => ('sender' in c ? -results[i] : results[i]));
  const chatNumber = counts.reduce((a, b) => a + b, 0);
  const bookNumber = Math.max(0, Number(requests) || 0);
  return { chatNumber, bookNumber, appBadge: chatNumber + bookNumber };
}

export async function loadReplyList(userId: number): Promise<Row[]> {
  return ReplyService.getListWithMsg({ receiver: userId });
}

export class Refresher {
  private tabs = false;
  private list = false;
  private running: Promise<void> | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private waiters: Array<() => void> = [];

  /**
   * @param delayMs how long to wait for more requests before refreshing.
   * @param now the clock that times the refreshes.
   */
  constructor(
    private readonly target: RefreshTarget,
    private readonly delayMs = 16,
    private readonly now: () => number = Date.now,
  ) {}

  /** Asks for a refresh; resolves once a refresh that includes this request has finished. */
  request(changes: Partial<ReplyChanges> & { list?: boolean } = {}): Promise<void> {
    if (changes.tabs) this.tabs = true;
    if (changes.list !== false) this.list = true;
    const done = new Promise<void>((resolve) => this.waiters.push(resolve));
    this.arm();
    return done;
  }

  // The next refresh starts no sooner after the last one ended than that one took, so under a heavy stream
  // refreshing takes at most about half of the store's time and the rest goes to storing. A request after a quiet
  // spell waits only `delayMs`: the first list of a new window came a whole slow refresh late.
  private arm(): void {
    if (this.timer || this.running) return;
    const rest = this.lastRunMs - (this.now() - this.lastEndedAt);
    this.timer = setTimeout(() => {
      this.timer = null;
      const started = this.now();
      this.running = this.run().finally(() => {
        this.lastEndedAt = this.now();
        this.lastRunMs = this.lastEndedAt - started;
        this.running = null;
        if (this.waiters.length) this.arm();
      });
    }, Math.max(this.delayMs, rest));
  }

  private lastRunMs = 0;
  private lastEndedAt = 0;

  private async run(): Promise<void> {
    const tabs = this.tabs;
    const list = this.list;
    const waiters = this.waiters;
    this.tabs = this.list = false;
    this.waiters = [];
    try {
      const userId = this.target.userId();
      if (userId === null) return;
      // Both reads are queued at once, so the store's writes in between wait for them rather than delay them.
      const badges = tabs ? countTabBadges(userId) : null;
      const rows = list ? loadReplyList(userId) : null;
      rows?.catch(() => undefined); // reported below, unless the badges failed first
      if (badges) this.target.onBadges(await badges);
      if (rows) this.target.onList(await rows);
    } catch (error) {
      console.warn('会话列表刷新失败', error);
    } finally {
      waiters.forEach((w) => w());
    }
  }
}
