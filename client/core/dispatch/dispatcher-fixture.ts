// The dispatcher's tests share this: a fresh store per test with one known person and group, a dispatcher
// whose outside calls are recorded, and makers of pushed records.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, vi } from 'vitest';
import { closeUserDb, GroupService, initUserDatabase, ReplyService, UserService, type Row } from '../db';
import type { RoutePath } from '../conversations/reply-rules';
import { Dispatcher } from './dispatcher';
import { Refresher } from './refresh';
import type { InboundRecord } from './message-row';

export const ME = 1;
export const PEER = 2;
export const GROUP = 50;
let dbCounter = 0;
let nextId = 7000;
const refreshers: Refresher[] = [];

export function setup(opts: { route?: RoutePath | null; ack?: (id: number | string) => Promise<{ code: number }> } = {}) {
  const events: Array<[string, any]> = [];
  const lists: Row[][] = [];
  const badges: Array<{ chatNumber: number }> = [];
  const route = { current: opts.route ?? null };
  const deps = {
    session: () => ({ userId: ME, userName: '我' }),
    route: () => route.current,
    api: {
      receive: vi.fn(opts.ack ?? (async () => ({ code: 200 }))),
      receiveAll: vi.fn(async () => ({ code: 200 })),
      lookupOffline: vi.fn(async () => ({ code: 200, data: [] as InboundRecord[] })),
    },
    emit: (event: string, payload: unknown) => events.push([event, payload]),
    refresher: new Refresher({ userId: () => ME, onList: (rows) => lists.push(rows), onBadges: (b) => badges.push(b) }, 0),
    notifyNewMessage: vi.fn(),
    loggedInElsewhere: vi.fn(),
    accountDisabled: vi.fn(),
    checkCall: vi.fn(),
    now: () => 1_700_000_000_000,
  };
  refreshers.push(deps.refresher);
  const dispatcher = new Dispatcher(deps);
  const settle = () => deps.refresher.request({ list: false });
  return { dispatcher, deps, events, lists, badges, route, settle };
}

export const chat = (over: Partial<InboundRecord> = {}): InboundRecord => ({
  id: String(nextId++), action: '0', content: 'hi', sender: String(PEER), receiver: String(ME), extra: '', title: '',
  format: '0', timestamp: 1_700_000_000_000 + nextId, ...over,
});
export const group = (over: Partial<InboundRecord> = {}) =>
  chat({ action: '3', sender: String(GROUP), extra: '3', title: '{"name":"张三"}', ...over });

export const replyOf = async (type: string, sender: number) => (await ReplyService.getTable({ type, sender }))[0];

/** A store of its own for every test of the calling file. */
export function useDispatchStore(): void {
  beforeEach(async () => {
    await initUserDatabase(`dispatch-${++dbCounter}`);
    await UserService.insert([{ id: PEER, name: '王五', alias: '老王', disturb: 0 }]);
    await GroupService.insert([{ id: GROUP, uid: 3, name: '项目群', disturb: 0 }]);
  });
  afterEach(async () => {
    await Promise.all(refreshers.splice(0).map((r) => r.request({ list: false })));
    closeUserDb();
  });
}
