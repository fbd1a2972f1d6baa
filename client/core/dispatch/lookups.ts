// Store reads the dispatcher needs for one record or one batch of records: who wrote a message, the party rows
// a new conversation copies, the quoted message. A batch keeps what it has read, so a catch-up of thousands
// of messages from a few hundred parties reads each party once.
import {
  DisturbService,
  GroupService,
  MemberService,
  MessageService,
  OfficialService,
  UserService,
  type Row,
} from '../db';
import { readTogether } from '../db/together';
import type { PartyRows } from '../conversations/reply-body';
import { chatType } from '../conversations/reply-rules';
import { quotedId, titleName, type AuthorNames, type InboundRecord } from './message-row';

export interface Me {
  userId: number;
  userName: string;
}

/** Asks the server for a user the store does not know yet (a stranger writing first); null when unknown. */
export type FetchUserName = (id: number) => Promise<string | null>;

export class Lookups {
  private readonly cache = new Map<string, Promise<unknown>>();

  constructor(
    private readonly me: Me,
    private readonly fetchUserName: FetchUserName = async () => null,
  ) {}

  private once<T>(key: string, read: () => Promise<T>): Promise<T> {
    let hit = this.cache.get(key) as Promise<T> | undefined;
    if (!hit) {
      hit = read().catch(() => undefined as T);
      this.cache.set(key, hit);
    }
    return hit;
  }

  /** Forget a row that was just written, so the next read sees it. */
  forget(prefix: string): void {
    for (const key of this.cache.keys()) if (key.startsWith(prefix)) this.cache.delete(key);
  }

  /** Reads the people, groups, members and service accounts of a batch in a few queries. */
  async prefetch(records: readonly InboundRecord[]): Promise<void> {
    const ids = { user: new Set<number>(), group: new Set<number>(), official: new Set<number>() };
    for (const r of records) {
      const kind = chatType(r.action);
      const sender = Number(r.sender);
      if (kind === 'group') {
        ids.group.add(sender);
        if (Number.isFinite(Number(r.extra))) ids.user.add(Number(r.extra));
      } else if (kind === 'official') ids.official.add(sender);
      else if (kind === 'chat') ids.user.add(sender).add(Number(r.extra)).add(Number(r.receiver));
    }
    const wanted = (name: 'user' | 'group' | 'official') =>
      [...ids[name]].filter((id) => Number.isFinite(id) && !this.cache.has(`${name}:${id}`));
    const users = wanted('user');
    const groups = wanted('group');
    const officials = wanted('official');
    const memberGroups = [...ids.group].filter((id) => !this.membersLoaded.has(id));
    if (!users.length && !groups.length && !officials.length && !memberGroups.length) return;
    const none = () => [] as Row[];
    // One turn of the store for all of them.
    const [userRows, groupRows, officialRows, memberRows] = await readTogether(['Users', 'Groups', 'Officials', 'Members'], (read) =>
      Promise.all([
        users.length ? read.rows('Users', { id: { in: users } }).catch(none) : none(),
        groups.length ? read.rows('Groups', { id: { in: groups } }).catch(none) : none(),
        officials.length ? read.rows('Officials', { id: { in: officials } }).catch(none) : none(),
        memberGroups.length ? read.rows('Members', { groupId: { in: memberGroups } }).catch(none) : none(),
      ]),
    ).catch(() => [none(), none(), none(), none()]);
    const fill = (name: string, list: number[], rows: Row[]) => {
      const byId = new Map(rows.map((row) => [Number(row.id), row]));
      for (const id of list) this.cache.set(`${name}:${id}`, Promise.resolve(byId.get(id)));
    };
    fill('user', users, userRows);
    fill('group', groups, groupRows);
    fill('official', officials, officialRows);
    for (const m of memberRows) this.cache.set(`member:${m.groupId}:${m.uid}`, Promise.resolve(m));
    memberGroups.forEach((g) => this.membersLoaded.add(g));
  }

  private readonly membersLoaded = new Set<number>();

  user(id: number): Promise<Row | undefined> {
    return this.once(`user:${id}`, async () => (await UserService.getTable({ id }))[0]);
  }

  group(id: number): Promise<Row | undefined> {
    return this.once(`group:${id}`, async () => (await GroupService.getTable({ id }))[0]);
  }

  official(id: number): Promise<Row | undefined> {
    return this.once(`official:${id}`, async () => (await OfficialService.getTable({ id }))[0]);
  }

  member(groupId: number, uid: number): Promise<Row | undefined> {
    if (this.membersLoaded.has(groupId)) return Promise.resolve(this.cache.get(`member:${groupId}:${uid}`) as Promise<Row | undefined>);
    return this.once(`member:${groupId}:${uid}`, async () => (await MemberService.getTable({ groupId, uid }))[0]);
  }

  systemMuted(): Promise<boolean> {
    return this.once('system-muted', async () => (await DisturbService.getTotals({ type: 3 })) > 0);
  }

  private strangerName(id: number): Promise<string> {
    return this.once(`stranger:${id}`, async () => (await this.fetchUserName(id)) || String(id));
  }

  /**
   * The author's display and remark names and the quoted message. A one-to-one author
   * missing from Users is asked of the server and, failing that, named by id: the Messages row needs a name and
   * a message must not be dropped for want of one.
   */
  async authorNames(stored: InboundRecord): Promise<AuthorNames> {
    const quote = await this.quote(stored);
    const kind = chatType(stored.action);
    const sender = Number(stored.sender);
    if (kind === 'system') return { name: '系统', alias: '', quote };
    if (kind === 'official') {
      const row = await this.official(sender);
      return { name: String(row?.name ?? '服务号'), alias: '', quote };
    }
    if (kind === 'group') {
      const author = Number(stored.extra);
      const mine = author === this.me.userId;
      const user = mine ? undefined : await this.user(author);
      let alias = String(user?.alias ?? '');
      if (!mine && !alias) alias = String((await this.member(sender, author))?.alias ?? '');
      const name = titleName(stored) || (mine ? this.me.userName : String(user?.name ?? '')) || String(author);
      return { name, alias, quote };
    }
    if (sender === this.me.userId) return { name: this.me.userName, alias: '', quote };
    const user = await this.user(sender);
    if (user) return { name: String(user.name ?? ''), alias: String(user.alias ?? ''), quote };
    return { name: await this.strangerName(sender), alias: '', quote };
  }

  private async quote(r: InboundRecord): Promise<string> {
    const qt = quotedId(r);
    if (!qt || !Number.isFinite(Number(qt))) return '';
    const [row] = await MessageService.getTable({ messageId: Number(qt), or: { id: Number(qt) } });
    return row ? JSON.stringify(row) : '';
  }

  /** The rows a new conversation copies from its party. */
  async partyRows(kind: string, partyId: number): Promise<PartyRows> {
    if (kind === 'chat') return { user: (await this.user(partyId)) as PartyRows['user'] };
    if (kind === 'group') return { group: (await this.group(partyId)) as PartyRows['group'] };
    if (kind === 'official') return { official: (await this.official(partyId)) as PartyRows['official'] };
    return { systemMuted: await this.systemMuted() };
  }
}
