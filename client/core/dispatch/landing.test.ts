import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeUserDb, initUserDatabase, MessageService, ReplyService, UserService, type Row } from '../db';
import { Landing, type MessageAnnouncement } from './landing';
import { Refresher } from './refresh';

const ME = 1;
const PEER = 2;
let dbCounter = 0;
const pending: Array<() => Promise<void>> = [];

function rig() {
  const announced: MessageAnnouncement[] = [];
  const lists: Row[][] = [];
  const refresher = new Refresher({ userId: () => ME, onList: (rows) => lists.push(rows), onBadges: () => undefined }, 0);
  const landing = new Landing({
    session: () => ({ userId: ME, userName: '我' }),
    route: () => null,
    emit: (_event, payload) => announced.push(payload),
    refresher,
  });
  const settle = () => refresher.request({ list: false });
  pending.push(settle);
  return { landing, announced, lists, settle };
}

// A message written here, in the shape the send path and the local notices store.
const own = (messageId: number, over: Row = {}): Row => ({
  messageId, isLocal: 0, type: 'chat', action: '0', sender: ME, receiver: PEER, name: '我', alias: '', title: '',
  callTime: '', content: `第${messageId}条`, format: 0, quote: '', unread: 1, loading: 1, fail: 0, readCount: 0,
  ageBegineTime: 0, appendixId: -1, age: 0, timestamp: messageId, createtime: messageId, extra: -1, ...over,
});

beforeEach(async () => {
  await initUserDatabase(`landing-${++dbCounter}`);
  await UserService.insert([{ id: PEER, name: 'Lin Xiao 林晓', disturb: 0 }]);
});
afterEach(async () => {
  await Promise.all(pending.splice(0).map((settle) => settle()));
  closeUserDb();
});

describe('landing a message made here', () => {
  it('stores it, makes it the conversation’s latest without a badge, refreshes the list and announces the stored row', async () => {
    const { landing, announced, lists, settle } = rig();
    const stored = await landing.landRow(own(100), PEER);
    await settle();
    expect(stored).toMatchObject({ id: expect.any(Number), messageId: 100 });
    expect(announced).toEqual([{ id: stored!.id, chatid: PEER, row: stored }]);
    expect((await ReplyService.getTable({ type: 'chat', sender: PEER }))[0]).toMatchObject({ messageId: 100, badge: 0, name: 'Lin Xiao 林晓' });
    expect(lists.at(-1)!.map((r) => r.content)).toEqual(['第100条']);
  });

  it('leaves the conversation alone when told to, and refuses a server id stored already or deleted here', async () => {
    const { landing, announced } = rig();
    expect(await landing.landRow(own(200), PEER, false)).not.toBeNull();
    expect(await ReplyService.getTable({})).toEqual([]);
    expect(await landing.landRow(own(200, { content: 'again' }), PEER)).toBeNull();
    const deleted = await landing.landRow(own(300), PEER);
    await MessageService.delDataById(deleted!.id as number);
    announced.length = 0;
    expect(await landing.landRow(own(300), PEER)).toBeNull();
    expect(announced).toEqual([]);
    expect((await MessageService.getTable({})).map((r) => [r.messageId, r.content])).toEqual([[200, '第200条']]);
  });
});
