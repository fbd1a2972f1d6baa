// Getting records in: the offline list, acknowledgement after handling, retries, and what survives a reload.
import 'fake-indexeddb/auto';
import { describe, expect, it, vi } from 'vitest';
import { MemberService, MessageService, ReplyService, UserService } from '../db';
import { Dispatcher } from './dispatcher';
import type { InboundRecord } from './message-row';
import { buildEcho } from '../send/echo';
import { chat, group, GROUP, ME, PEER, replyOf, setup, useDispatchStore } from './dispatcher-fixture';

useDispatchStore();

describe('offline catch-up', () => {
  it('stores the list in order with merged reloads, then acknowledges it once', async () => {
    const { dispatcher, deps, lists, settle } = setup();
    await UserService.insert([{ id: 3, name: '赵六', disturb: 0 }]);
    const records: InboundRecord[] = [];
    for (let i = 0; i < 300; i++) records.push(i % 3 === 2 ? group() : chat({ sender: String(2 + (i % 3)) }));
    const recalledId = records[0].id;
    records.push(chat({ action: '101', content: String(recalledId) }));
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: records });
    expect(await dispatcher.getOfflines()).toBe(301);
    await settle();
    expect(deps.api.receiveAll).toHaveBeenCalledTimes(1);
    expect(deps.api.receive).not.toHaveBeenCalled();
    expect(deps.notifyNewMessage).not.toHaveBeenCalled();
    expect(await MessageService.getTotals({})).toBe(300);
    expect((await MessageService.getTable({ messageId: Number(recalledId) }))[0].action).toBe('101');
    expect([(await replyOf('chat', 2)).badge, (await replyOf('chat', 3)).badge, (await replyOf('group', GROUP)).badge]).toEqual([100, 100, 100]);
    expect(lists.length).toBeLessThan(10);
    expect(lists.at(-1)).toHaveLength(3);
  });

  it('stores a record listed twice or already stored once, in list order, announcing each new row once', async () => {
    const { dispatcher, deps, events, settle } = setup();
    await MemberService.insert([{ groupId: GROUP, uid: 3, remove: 0, alias: '小张' }, { groupId: GROUP + 1, uid: 3, remove: 0, alias: '别处' }]);
    const stored = chat();
    await dispatcher.handleMessages([stored]);
    const [a, b, c] = [group(), chat(), group()];
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [a, stored, b, a, c, b] });
    await dispatcher.getOfflines();
    await settle();
    const rows = await MessageService.getColumns({}, { by: 'id' });
    expect(rows.map((r) => String(r.messageId))).toEqual([stored.id, a.id, b.id, c.id]);
    expect(rows.filter((r) => r.type === 'group').map((r) => r.alias)).toEqual(['小张', '小张']);
    const announced = events.filter(([e]) => e === 'updateMessageList').map(([, p]) => p.id);
    expect(announced).toEqual(rows.map((r) => r.id));
    expect([(await replyOf('chat', PEER)).badge, (await replyOf('group', GROUP)).badge]).toEqual([2, 2]);
  });

  it('asks for a list only after the previous one was handled and acknowledged', async () => {
    // The server's "all" covers everything up to its newest listing: a second list fetched while the first is
    // handled would let the first one's acknowledgement drop records of the second that were never stored.
    const { dispatcher, deps } = setup();
    const steps: string[] = [];
    deps.api.lookupOffline.mockImplementation(async () => {
      steps.push('list');
      return { code: 200, data: [chat()] };
    });
    deps.api.receiveAll.mockImplementation(async () => {
      steps.push('all');
      return { code: 200 };
    });
    await Promise.all([dispatcher.getOfflines(), dispatcher.getOfflines()]);
    expect(steps).toEqual(['list', 'all', 'list', 'all']);
  });

  it('stores records pushed while the list is on its way after the older ones it holds', async () => {
    // A bind fetches the list; the server meanwhile pushes the next messages live (and lists them too when it
    // answers after they were sent). Row ids must keep the conversation's order either way.
    const { dispatcher, deps } = setup();
    const early = chat();
    const [first, second, third] = [chat(), chat(), chat()];
    let answer!: (list: { code: number; data: InboundRecord[] }) => void;
    deps.api.lookupOffline.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    // A live record already being stored when the list is asked for goes first, as it was sent first.
    const pushedBefore = dispatcher.handleInbound(early);
    const listed = dispatcher.getOfflines();
    const pushed = [dispatcher.handleInbound(second), dispatcher.handleInbound(third)];
    // Asked for once the record before it is stored; the later ones are waiting by then.
    await vi.waitFor(() => expect(deps.api.lookupOffline).toHaveBeenCalled());
    answer({ code: 200, data: [first, second] });
    await Promise.all([pushedBefore, listed, ...pushed]);
    const rows = await MessageService.getColumns({}, { by: 'id' });
    expect(rows.map((r) => String(r.messageId))).toEqual([early.id, first.id, second.id, third.id]);
  });

  it('sends no acknowledgement for an empty or refused list', async () => {
    const { dispatcher, deps } = setup();
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 500, data: [chat()] });
    expect(await dispatcher.getOfflines()).toBe(0);
    expect(await dispatcher.getOfflines()).toBe(0);
    expect(deps.api.receiveAll).not.toHaveBeenCalled();
  });
});

describe('delivery: acknowledged after handling, retried, set aside', () => {
  it('leaves a record whose handler fails unacknowledged for the next offline list, and sets it aside after three tries', async () => {
    const { dispatcher, deps } = setup();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    let fails = true;
    dispatcher.onEvent('311', async () => {
      if (fails) throw new Error('boom');
    });
    const notice = chat({ action: '311', sender: String(GROUP) });
    const after = chat();
    await Promise.all([dispatcher.handleInbound(notice), dispatcher.handleInbound(after)]);
    // the failing record does not hold up the one behind it
    expect(deps.api.receive.mock.calls.map(([id]) => id)).toEqual([after.id]);
    expect(await MessageService.getTotals({ messageId: Number(after.id) })).toBe(1);

    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [notice] });
    await dispatcher.getOfflines();
    expect(deps.api.receive).toHaveBeenCalledTimes(1);
    expect(deps.api.receiveAll).not.toHaveBeenCalled();

    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [notice] });
    await dispatcher.getOfflines();
    expect(deps.api.receiveAll).toHaveBeenCalledTimes(1); // third failure: set aside, so the list is done
    expect(warn.mock.calls.some(([line]) => String(line).includes('已搁置') && String(line).includes(`311:${notice.id}`))).toBe(true);

    // a record that fails once and then goes through is handled and acknowledged the second time
    const later = chat({ action: '311', sender: String(GROUP) });
    await dispatcher.handleInbound(later);
    fails = false;
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [later] });
    await dispatcher.getOfflines();
    expect(deps.api.receiveAll).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });

  it('acknowledges an offline list one by one around a record that failed, and finds the faulty message of a batch', async () => {
    const { dispatcher, deps } = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bad = chat();
    const insert = MessageService.insert.bind(MessageService);
    const spy = vi.spyOn(MessageService, 'insert').mockImplementation((rows) =>
      rows.some((r) => String(r.messageId) === bad.id) ? Promise.reject(new Error('disk full')) : insert(rows),
    );
    const list = [chat(), bad, group(), chat({ action: '100', content: '1' })];
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: list });
    await dispatcher.getOfflines();
    expect(deps.api.receiveAll).not.toHaveBeenCalled();
    expect(deps.api.receive.mock.calls.map(([id]) => id).sort()).toEqual([list[0].id, list[2].id, list[3].id].sort());
    expect(await MessageService.getTotals({})).toBe(2);

    // live: a batch with the faulty message stores the others and acknowledges only them
    deps.api.receive.mockClear();
    const live = [chat(), bad, chat()];
    await Promise.all(live.map((r) => dispatcher.handleInbound(r)));
    expect(deps.api.receive.mock.calls.map(([id]) => id).sort()).toEqual([live[0].id, live[2].id].sort());
    spy.mockRestore();
    vi.mocked(console.warn).mockRestore();
  });

  it('carries out an event offered again before its acknowledgement once', async () => {
    const { dispatcher, deps } = setup();
    await MessageService.insert([
      { messageId: 5, type: 'group', action: '3', sender: GROUP, receiver: GROUP, extra: ME, name: '我', content: 'a', format: 0, unread: 1, readCount: 0 },
    ]);
    const receipt = chat({ action: '321', sender: String(GROUP), content: '5' });
    await dispatcher.handleInbound(receipt);
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [receipt, { bogus: true } as never] });
    await dispatcher.getOfflines();
    expect((await MessageService.getTable({ messageId: 5 }))[0].readCount).toBe(1);
    expect(deps.api.receiveAll).toHaveBeenCalledTimes(1);
  });

  it('never brings back a message deleted here, nor moves its conversation', async () => {
    const { dispatcher, deps, events, settle } = setup();
    const [kept, deleted, burnt] = [chat({ timestamp: 1 }), chat({ timestamp: 2 }), chat({ timestamp: 3 })];
    await dispatcher.handleMessages([kept, deleted, burnt]);
    const rows = await MessageService.getColumns({}, { by: 'id' });
    await MessageService.delDataById(rows[1].id);
    await MessageService.delMessages({ messageId: Number(burnt.id) });
    await ReplyService.editDatas({ type: 'chat', sender: PEER }, { messageId: Number(kept.id), updatetime: 1 });
    events.length = 0;
    deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [deleted, { ...burnt, action: '109', sender: String(ME), extra: String(PEER) }] });
    await dispatcher.getOfflines();
    await settle();
    expect((await MessageService.getColumns({}, { by: 'id' })).map((r) => String(r.messageId))).toEqual([kept.id]);
    expect(await replyOf('chat', PEER)).toMatchObject({ messageId: Number(kept.id), updatetime: 1 });
    expect(events.filter(([e]) => e === 'updateMessageList')).toHaveLength(0);
    expect(deps.api.receiveAll).toHaveBeenCalledTimes(1);
  });
});

describe('across a reload', () => {
  it('counts a read receipt handled just before a reload once when the next offline list offers it again', async () => {
    const before = setup({ ack: async () => ({ code: 500 }) }); // the acknowledgement did not get through
    await MessageService.insert([
      { messageId: 5, type: 'group', action: '3', sender: GROUP, receiver: GROUP, extra: ME, name: '我', content: 'a', format: 0, unread: 1, readCount: 0 },
    ]);
    const receipt = group({ action: '321', extra: '3', title: '', content: '5' });
    await before.dispatcher.handleInbound(receipt);
    const after = setup();
    after.deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [receipt, group({ action: '321', extra: '4', title: '', content: '5' })] });
    await after.dispatcher.getOfflines();
    expect((await MessageService.getTable({ messageId: 5 }))[0]).toMatchObject({ readCount: 2, unread: 0 });
  });

  it('does not restart the burn countdown when a read receipt handled just before a reload comes again', async () => {
    let now = 1_700_000_000_000;
    const before = setup({ ack: async () => ({ code: 500 }) });
    await MessageService.insert([
      { messageId: 6, type: 'chat', action: '0', sender: ME, receiver: PEER, name: '我', content: 'a', format: 0, unread: 1, age: 30 },
    ]);
    const receipt = chat({ action: '100', content: '6' });
    await before.dispatcher.handleInbound(receipt);
    const after = setup();
    after.deps.now = () => (now += 20_000);
    after.deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [receipt] });
    await new Dispatcher(after.deps).getOfflines();
    expect((await MessageService.getTable({ messageId: 6 }))[0]).toMatchObject({ unread: 0, ageBegineTime: 1_700_000_000_000 });
  });

  it.each([
    ['one-to-one', '0', PEER, '109'],
    ['group', '3', GROUP, '320'],
  ] as const)('takes the server’s copy of a %s message sent just before a reload as that message', async (_kind, chataction, chatid, copyAction) => {
    const before = setup();
    const title = chataction === '3' ? JSON.stringify({ name: '我' }) : '{}';
    const echo = buildEcho({ chatid, chataction }, { id: ME, name: '我' }, { content: '你好 & 👋 +1', format: 0, title }, 1_700_000_000_000);
    const shown = (await before.dispatcher.landing.landRow(echo, chatid))!;
    await before.settle();
    // Reloaded before the send was answered: the server has the message and kept its copy for this user.
    const after = setup();
    const copy = chat({
      id: '88001', action: copyAction, content: echo.content, title: echo.title, timestamp: 1_700_000_000_050,
      ...(copyAction === '109' ? { sender: String(ME), receiver: String(ME), extra: String(PEER) } : { sender: String(GROUP), receiver: String(ME), extra: String(ME) }),
    });
    after.deps.api.lookupOffline.mockResolvedValueOnce({ code: 200, data: [copy] });
    await after.dispatcher.getOfflines();
    await after.settle();
    expect(await MessageService.getTable({})).toEqual([
      expect.objectContaining({ id: shown.id, messageId: 88001, loading: 0, fail: 0, content: '你好 & 👋 +1', timestamp: 1_700_000_000_050 }),
    ]);
    expect(await replyOf(chataction === '3' ? 'group' : 'chat', chatid)).toMatchObject({ messageId: 88001, badge: 0 });
    const announced = after.events.filter(([e]) => e === 'updateMessageList').map(([, p]) => p);
    expect(announced).toEqual([expect.objectContaining({ id: shown.id, chatid, reset: 2, row: expect.objectContaining({ messageId: 88001, loading: 0 }) })]);
  });
});
