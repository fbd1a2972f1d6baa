// Live records: routing by action, messages into their conversations, the chat-side events.
import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import { MessageService, ReplyService } from '../db';
import { Dispatcher } from './dispatcher';
import { chat, group, GROUP, ME, PEER, replyOf, setup, useDispatchStore } from './dispatcher-fixture';

useDispatchStore();

describe('live dispatch by action', () => {
  it.each<[string, boolean, boolean, string]>([
    // action, acknowledged, alerted, where it went
    ['0', true, true, 'stored'],
    ['2', true, true, 'stored'],
    ['3', true, true, 'stored'],
    ['4', true, true, 'stored'],
    ['109', true, false, 'stored'],
    ['320', true, false, 'stored'],
    ['100', true, false, 'event'],
    ['108', false, false, 'event'],
    ['321', true, false, 'event'],
    ['200', true, true, 'event'],
    ['999', false, false, 'loggedInElsewhere'],
    ['998', true, false, 'accountDisabled'],
    ['901', true, false, 'checkCall'],
    ['905', false, false, 'checkCall'],
    ['700', true, false, 'nothing'],
  ])('%s: acknowledged %s, alerted %s, %s', async (action, acked, alerted, outcome) => {
    const { dispatcher, deps } = setup();
    const record = chat({ action, extra: action === '109' ? String(PEER) : '3', sender: action === '109' ? String(ME) : String(PEER) });
    await dispatcher.handleInbound(record);
    expect(deps.api.receive).toHaveBeenCalledTimes(acked ? 1 : 0);
    if (acked) expect(deps.api.receive).toHaveBeenCalledWith(record.id, action);
    expect(deps.notifyNewMessage).toHaveBeenCalledTimes(alerted ? 1 : 0);
    const stored = await MessageService.getTable({ messageId: Number(record.id) });
    expect(stored.length).toBe(outcome === 'stored' ? 1 : 0);
    for (const hook of ['loggedInElsewhere', 'accountDisabled', 'checkCall'] as const) {
      expect(deps[hook]).toHaveBeenCalledTimes(outcome === hook ? 1 : 0);
    }
  });

  it('stores and announces a record pushed twice once, alerting once', async () => {
    const { dispatcher, deps, events } = setup();
    const record = chat();
    await Promise.all([dispatcher.handleInbound(record), dispatcher.handleInbound({ ...record })]);
    expect(deps.api.receive).toHaveBeenCalledTimes(2);
    expect(deps.notifyNewMessage).toHaveBeenCalledTimes(1);
    expect(await MessageService.getTable({ messageId: Number(record.id) })).toHaveLength(1);
    expect(events.filter(([e]) => e === 'updateMessageList')).toHaveLength(1);
  });

  it('acknowledges a record only once it is stored, and keeps it when the acknowledgement fails', async () => {
    const storedWhenAcked: number[] = [];
    const { dispatcher } = setup({
      ack: async (id) => {
        storedWhenAcked.push((await MessageService.getTable({ messageId: Number(id) })).length);
        return { code: 500 };
      },
    });
    const records = [chat(), chat(), group()];
    await Promise.all(records.map((r) => dispatcher.handleInbound(r)));
    expect(storedWhenAcked).toEqual([1, 1, 1]);
    expect(await MessageService.getTotals({})).toBe(3);
  });

});

describe('messages into conversations', () => {
  it('names the author, raises the badge in the background and announces the new row', async () => {
    const { dispatcher, events, settle, badges } = setup();
    await dispatcher.handleInbound(chat());
    await dispatcher.handleInbound(chat());
    await settle();
    const [row] = await MessageService.getTable({ sender: PEER });
    expect(row).toMatchObject({ name: '王五', alias: '老王', type: 'chat', action: '0', unread: 1, extra: -1 });
    expect(await replyOf('chat', PEER)).toMatchObject({ badge: 2, name: '王五', receiver: ME });
    const announced = events.find(([e]) => e === 'updateMessageList')![1];
    expect(announced).toMatchObject({ id: row.id, chatid: PEER, row: { id: row.id, content: 'hi', name: '王五' } });
    expect(badges.at(-1)!.chatNumber).toBe(2);
  });

  it('counts a first system notice in the tabs at once', async () => {
    const { dispatcher, settle, badges } = setup();
    await dispatcher.handleInbound(chat({ action: '2', sender: '10000', content: '系统维护通知' }));
    await settle();
    expect(await replyOf('system', 10000)).toMatchObject({ name: '系统通知', badge: 1 });
    expect(badges.at(-1)!.chatNumber).toBe(1);
  });

  it('raises no badge for the open chat, nor for my own message sent elsewhere', async () => {
    const { dispatcher, settle, events } = setup({ route: { id: String(PEER), action: '0' } });
    await dispatcher.handleInbound(chat());
    await dispatcher.handleInbound(chat({ action: '109', sender: String(ME), extra: String(PEER), receiver: String(ME) }));
    await settle();
    expect((await replyOf('chat', PEER)).badge).toBe(0);
    const mine = await MessageService.getTable({ sender: ME });
    expect(mine[0]).toMatchObject({ action: '0', receiver: PEER, extra: ME, name: '我', loading: 0 });
    expect(events.filter(([e]) => e === 'updateMessageList').at(-1)![1].chatid).toBe(PEER);
  });

  it('keeps one mention marker per member, brings a removed group back, and skips my own group messages', async () => {
    const { dispatcher, settle } = setup();
    await dispatcher.handleInbound(group());
    await ReplyService.editDatas({ type: 'group', sender: GROUP }, { remove: 1 });
    await dispatcher.handleInbound(group({ content: '@我 看一下' }));
    await dispatcher.handleInbound(group({ content: '@我 再看一下' }));
    await dispatcher.handleInbound(group({ extra: '4', title: '{"name":"李四","atAll":1}' }));
    await dispatcher.handleInbound(chat({ action: '320', sender: String(GROUP), title: '{"name":"我"}' }));
    await settle();
    const reply = await replyOf('group', GROUP);
    expect(reply.remove).toBe(0);
    expect(JSON.parse(String(reply.symbols)).map((m: { extra: number }) => m.extra)).toEqual([3, 4]);
    expect(reply.badge).toBe(4);
    const own = await MessageService.getTable({ type: 'group', extra: ME });
    expect(own[0]).toMatchObject({ action: '3', sender: GROUP, receiver: GROUP, name: '我' });
  });

  it('stores a message from a stranger under a fetched name instead of dropping it', async () => {
    const { dispatcher, deps } = setup();
    Object.assign(deps.api, { fetchUserName: async (id: number) => (id === 9 ? '路人甲' : null) });
    const d = new Dispatcher(deps);
    await d.handleInbound(chat({ sender: '9' }));
    await d.handleInbound(chat({ sender: '10' }));
    expect((await MessageService.getTable({ sender: 9 }))[0].name).toBe('路人甲');
    expect((await MessageService.getTable({ sender: 10 }))[0].name).toBe('10');
  });

  it('copies a burn-after-reading age from the title and the quoted message from `qt`', async () => {
    const { dispatcher } = setup();
    const quoted = chat({ content: 'original' });
    await dispatcher.handleInbound(quoted);
    await dispatcher.handleInbound(chat({ title: `{"age":30,"qt":"${quoted.id}"}` }));
    const [row] = await MessageService.getTable({ title: { like: '%qt%' } });
    expect(row.age).toBe(30);
    expect(JSON.parse(String(row.quote)).content).toBe('original');
  });
});

describe('chat-side events', () => {
  it('100 marks read only my messages to that peer and starts their countdown', async () => {
    const { dispatcher, events } = setup();
    await MessageService.insert([
      { messageId: 1, type: 'chat', action: '0', sender: ME, receiver: PEER, name: '我', content: 'a', format: 0, unread: 1 },
      { messageId: 2, type: 'chat', action: '0', sender: ME, receiver: 3, name: '我', content: 'b', format: 0, unread: 1 },
    ]);
    await dispatcher.handleInbound(chat({ action: '100', content: '1,2' }));
    const rows = await MessageService.getColumns({ sender: ME }, { by: 'messageId' });
    expect(rows.map((r) => [r.unread, r.ageBegineTime ?? 0])).toEqual([[0, 1_700_000_000_000], [1, 0]]);
    const shown = events.filter(([e]) => e === 'updateMessageList').map(([, p]) => p);
    expect(shown).toEqual([expect.objectContaining({ chatid: PEER, reset: 2, row: expect.objectContaining({ messageId: 1, unread: 0 }) })]);
  });

  it('321 counts each reader and starts the countdown with the first', async () => {
    const { dispatcher } = setup();
    await MessageService.insert([
      { messageId: 5, type: 'group', action: '3', sender: GROUP, receiver: GROUP, extra: ME, name: '我', content: 'a', format: 0, unread: 1, readCount: 0 },
    ]);
    await dispatcher.handleInbound(chat({ action: '321', sender: String(GROUP), content: '5' }));
    await dispatcher.handleInbound(chat({ action: '321', sender: String(GROUP), content: '5' }));
    expect((await MessageService.getTable({ messageId: 5 }))[0]).toMatchObject({ unread: 0, readCount: 2, ageBegineTime: 1_700_000_000_000 });
  });

  it('101 recalls the peer’s message keeping its content for re-editing; another sender cannot', async () => {
    const { dispatcher, events } = setup();
    const original = chat({ content: '说错了', format: '0' });
    await dispatcher.handleInbound(original);
    await dispatcher.handleInbound(chat({ action: '101', sender: '3', content: String(original.id) }));
    expect((await MessageService.getTable({ messageId: Number(original.id) }))[0].content).toBe('说错了');
    await dispatcher.handleInbound(chat({ action: '101', content: String(original.id) }));
    expect((await MessageService.getTable({ messageId: Number(original.id) }))[0]).toMatchObject({
      action: '101', content: '撤回了一条消息', backMsg: '说错了', backFormat: 0, format: 0,
    });
    expect(events.at(-1)).toEqual([
      'updateMessageList',
      expect.objectContaining({ chatid: PEER, reset: 2, row: expect.objectContaining({ messageId: Number(original.id), content: '撤回了一条消息' }) }),
    ]);
  });

  it('108 tells only the open chat with that peer', async () => {
    const { dispatcher, events, route } = setup({ route: { id: '3', action: '0' } });
    await dispatcher.handleInbound(chat({ action: '108' }));
    expect(events.some(([e]) => e === 'entering')).toBe(false);
    route.current = { id: String(PEER), action: '0' };
    await dispatcher.handleInbound(chat({ action: '108' }));
    expect(events).toContainEqual(['entering', { chatid: PEER }]);
  });
});
