import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { closeUserDb, GroupService, initUserDatabase, MessageService, OfficialService, ReplyService, UserService, type Row } from '../db';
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
  await GroupService.insert([{ id: 50, uid: 3, name: '项目群 & 朋友', disturb: 1 }]);
  await OfficialService.insert([{ id: 60, account: 'news', name: '新闻+', disturb: 0 }]);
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

describe('landing the outcome of a send', () => {
  it('makes the sent row the conversation’s latest without a badge, announces it in place and waits for the list', async () => {
    const { landing, announced, lists } = rig();
    const echo = (await landing.landRow(own(Date.now()), PEER))!;
    announced.length = 0;
    const sent = { ...echo, messageId: 9001, loading: 0, timestamp: echo.timestamp + 5 };
    await MessageService.editData(echo.id as number, { messageId: 9001, loading: 0 });
    await landing.landChange(sent, PEER);
    expect(announced).toEqual([{ id: echo.id, chatid: PEER, row: sent, reset: 2 }]);
    expect((await ReplyService.getTable({ type: 'chat', sender: PEER }))[0]).toMatchObject({ messageId: 9001, badge: 0 });
    expect(lists.at(-1)![0]).toMatchObject({ messageId: 9001, loading: 0 });
  });

  it('lists a first message that failed, so there is a conversation to re-send it from', async () => {
    const { landing, lists } = rig();
    const echo = (await landing.landRow(own(Date.now()), PEER, false))!;
    await MessageService.editData(echo.id as number, { loading: 0, fail: 1 });
    await landing.landChange({ ...echo, loading: 0, fail: 1 }, PEER);
    expect(lists.at(-1)).toEqual([expect.objectContaining({ sender: PEER, badge: 0, fail: 1 })]);
  });
});

describe('opening a chat before its first message', () => {
  it.each([
    ['a person', '0', PEER, { type: 'chat', name: 'Lin Xiao 林晓', disturb: 0 }],
    ['a group', '3', 50, { type: 'group', name: '项目群 & 朋友', disturb: 1 }],
    ['a service account', '200', 60, { type: 'official', name: '新闻+', account: 'news' }],
  ] as const)('with %s makes a read conversation that names no message and lists it', async (_name, action, party, expected) => {
    const { landing, lists } = rig();
    await landing.openConversation(action, party);
    const [reply] = await ReplyService.getTable({});
    expect(reply).toMatchObject({ ...expected, sender: party, receiver: ME, badge: 0, messageId: 0 });
    expect(lists.at(-1)).toHaveLength(1);
  });

  it('leaves a conversation that exists as it is', async () => {
    const { landing, settle } = rig();
    await landing.landRow(own(100), PEER);
    await settle();
    await ReplyService.editDatas({ sender: PEER }, { badge: 2 });
    await landing.openConversation('0', PEER);
    expect(await ReplyService.getTable({})).toEqual([expect.objectContaining({ messageId: 100, badge: 2 })]);
  });
});
