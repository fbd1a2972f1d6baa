import { describe, expect, it, vi } from 'vitest';
import { forwardMessage, type ForwardTarget } from './forward';
import { recallMessage, resendMessage, sendMessage, REFUSED_RESEND_TEXT, RECALLED_CONTENT } from './pipeline';
import type { Answer, OutgoingRow, SendPorts } from './types';
import { noteReceipts } from '@/core/dispatch/early-receipts';

const me = { id: 1, name: '林晓' };
const T0 = 1_700_000_000_000;

/** A store kept in memory and an API whose answers the test chooses. */
function fakePorts(answers: Partial<Record<'sendMsg' | 'sendGroupMsg' | 'messageForward' | 'revokeMsg', () => Promise<Answer<any>>>> = {}) {
  const rows = new Map<number, OutgoingRow>();
  let nextId = 1;
  const calls: Array<[string, unknown]> = [];
  const api = (name: keyof typeof answers) =>
    vi.fn(async (...args: unknown[]) => {
      calls.push([name, args[0]]);
      const answer = answers[name];
      if (!answer) throw new Error(`unexpected ${name}`);
      return answer();
    });
  const ports: SendPorts = {
    now: () => T0,
    api: {
      sendMsg: api('sendMsg'),
      sendGroupMsg: api('sendGroupMsg'),
      messageForward: api('messageForward'),
      revokeMsg: api('revokeMsg'),
      callRobot: vi.fn(async () => undefined),
      receive: vi.fn(async () => ({ code: 200 })),
    },
    store: {
      async landMessage(row) {
        if ([...rows.values()].some((r) => r.messageId === row.messageId)) return null;
        const stored = { ...row, id: nextId++ };
        rows.set(stored.id, stored);
        return stored;
      },
      async updateMessageId(serverId, rowId, time, read = {}) {
        Object.assign(rows.get(rowId)!, { messageId: serverId, loading: 0, fail: 0, timestamp: time, createtime: time, ...read });
      },
      async updateMessageState(rowId, loading, fail) {
        Object.assign(rows.get(rowId)!, { loading, fail });
      },
      async updateRecall(rowId, values) {
        Object.assign(rows.get(rowId)!, values);
      },
      async deleteMessage(rowId) {
        rows.delete(rowId);
      },
      async getRow(rowId) {
        const row = rows.get(rowId);
        return row ? { ...row } : null;
      },
    },
    conversations: { landChange: vi.fn(async () => undefined), updateReply: vi.fn(async () => undefined) },
  };
  return { ports, rows, calls };
}

const chat = { chatid: 2, chataction: '0' };
const group = { chatid: 7, chataction: '3' };
const draft = { content: 'hi {微笑}', format: 0, title: '{}' };

describe('sending', () => {
  it('echoes the row as sending, then replaces the provisional id with the server id', async () => {
    const { ports, rows, calls } = fakePorts({ sendMsg: async () => ({ code: 200, data: '9001', timestamp: T0 + 5 }) });
    const seen: Array<[number, number, number | undefined]> = [];
    const result = await sendMessage(ports, { ...chat, age: 30 }, me, draft, (r, reset) => seen.push([r.messageId, r.loading, reset]));

    expect(seen[0].slice(1)).toEqual([1, 1]); // the echo, sending, at the end
    expect(seen[0][0]).toBeGreaterThanOrEqual(T0); // provisional id: the send time
    expect(result.ok).toBe(true);
    expect(rows.get(1)).toMatchObject({ messageId: 9001, loading: 0, fail: 0, timestamp: T0 + 5, sender: 1, receiver: 2, age: 30 });
    expect(calls).toEqual([['sendMsg', { content: 'hi {微笑}', format: 0, title: JSON.stringify({ localId: seen[0][0] }), uid: 2, age: 30 }]]);
    expect(ports.conversations.landChange).toHaveBeenCalledWith(expect.objectContaining({ messageId: 9001 }), 2);
    // the copy kept for my other devices is taken: this device has the message
    expect(ports.api.receive).toHaveBeenCalledWith(9001, '109');
  });

  it('stores a group echo under the group and sends the group id', async () => {
    const { ports, rows, calls } = fakePorts({ sendGroupMsg: async () => ({ code: 200, data: 44 }) });
    await sendMessage(ports, group, me, draft, () => undefined);
    expect(rows.get(1)).toMatchObject({ sender: 7, receiver: 1, extra: 1, type: 'group', action: '3', messageId: 44 });
    expect(calls[0][1]).toMatchObject({ groupId: 7 });
    expect(calls[0][1]).not.toHaveProperty('age');
    expect(ports.api.receive).toHaveBeenCalledWith(44, '320');
  });

  it.each([
    ['one-to-one refused', chat, { sendMsg: async () => ({ code: 500, message: '对方已不是你的好友' }) }, '对方已不是你的好友'],
    ['group refused', group, { sendGroupMsg: async () => ({ code: 403, message: '群已禁言' }) }, '群已禁言'],
    ['network failure', chat, { sendMsg: async () => Promise.reject(new Error('offline')) }, undefined],
    ['answer without an id', chat, { sendMsg: async () => ({ code: 200, data: null }) }, '消息发送失败'],
  ] as const)('%s marks the message failed', async (_name, target, answers, error) => {
    const { ports, rows } = fakePorts(answers as never);
    const result = await sendMessage(ports, target, me, draft, () => undefined);
    expect([result.ok, result.error]).toEqual([false, error]);
    expect(rows.get(1)).toMatchObject({ loading: 0, fail: 1 });
    expect(rows.get(1)!.messageId).toBeGreaterThanOrEqual(T0); // still the provisional id
    // Listed all the same, so that a first message that failed leaves a conversation to re-send from.
    expect(ports.conversations.landChange).toHaveBeenCalledWith(expect.objectContaining({ fail: 1 }), target.chatid);
  });

  it.each([
    ['from the peer, before the answer', chat, [2], { unread: 0, ageBegineTime: T0 }],
    ['from two group members', group, [7, 7], { unread: 0, readCount: 2, ageBegineTime: T0 }],
    ['from somebody else', chat, [3], { unread: 1 }],
  ] as const)('a read receipt that overtook the send answer counts once the id lands: %s', async (_name, target, senders, expected) => {
    const serverId = 8000 + senders.length * 10 + senders[0];
    const send = target === group ? 'sendGroupMsg' : 'sendMsg';
    const { ports, rows } = fakePorts({
      [send]: async () => {
        for (const from of senders) noteReceipts([serverId], from, T0);
        return { code: 200, data: serverId };
      },
    });
    const seen: OutgoingRow[] = [];
    await sendMessage(ports, target, me, draft, (r) => seen.push(r));
    expect(rows.get(1)).toMatchObject({ messageId: serverId, ...expected });
    expect(seen.at(-1)).toMatchObject(expected);
  });

  it('a receipt handled while the conversation updates is not undone by the echo', async () => {
    const { ports, rows } = fakePorts({ sendMsg: async () => ({ code: 200, data: 8100 }) });
    ports.conversations.landChange = vi.fn(async () => {
      Object.assign(rows.get(1)!, { unread: 0, ageBegineTime: T0 + 1 }); // the receipt's own write
    });
    const seen: OutgoingRow[] = [];
    await sendMessage(ports, chat, me, draft, (r) => seen.push(r));
    expect(seen.at(-1)).toMatchObject({ messageId: 8100, unread: 0, ageBegineTime: T0 + 1, loading: 0 });
  });

  it('shows a message to a removed conversation failed at once and sends nothing', async () => {
    const { ports, rows, calls } = fakePorts();
    await sendMessage(ports, { ...chat, removed: true }, me, draft, () => undefined);
    expect(rows.get(1)).toMatchObject({ loading: 0, fail: 1 });
    expect(calls).toEqual([]);
  });

  it('keeps two messages sent in the same millisecond apart', async () => {
    const { ports, rows } = fakePorts({ sendMsg: async () => Promise.reject(new Error('offline')) });
    await sendMessage(ports, chat, me, draft, () => undefined);
    await sendMessage(ports, chat, me, draft, () => undefined);
    expect(rows.size).toBe(2);
  });

  it('calls a mentioned robot with the content stripped of its mention once confirmed', async () => {
    const { ports } = fakePorts({ sendGroupMsg: async () => ({ code: 200, data: 45 }) });
    const robot = { id: 3, name: '小助手', uuid: 'u-1', webhook: '/robot/hook/u-1' };
    await sendMessage(ports, group, me, { ...draft, content: '@小助手\t\t天气' }, () => undefined, robot);
    expect(ports.api.callRobot).toHaveBeenCalledWith('/robot/hook/u-1', { uuid: 'u-1', messageId: 45, content: '天气' });
  });
});

describe('re-send', () => {
  it.each([
    ['removed', { removed: true }],
    ['disabled group', { disabled: true }],
  ])('is refused for a %s conversation', async (_n, flags) => {
    const { ports, calls } = fakePorts();
    const result = await resendMessage(ports, { ...chat, ...flags }, { id: 1 } as OutgoingRow, () => undefined);
    expect(result.error).toBe(REFUSED_RESEND_TEXT);
    expect(calls).toEqual([]);
  });

  it('sends the stored row again and moves it to the end', async () => {
    let first = true;
    const { ports, rows } = fakePorts({
      sendMsg: async () => (first ? ((first = false), { code: 500 }) : { code: 200, data: 77 }),
    });
    const failed = (await sendMessage(ports, chat, me, draft, () => undefined)).row!;
    const resets: Array<number | undefined> = [];
    const result = await resendMessage(ports, chat, failed, (_r, reset) => resets.push(reset));
    expect(result.ok).toBe(true);
    expect(resets[0]).toBe(1);
    expect(rows.get(failed.id!)).toMatchObject({ messageId: 77, fail: 0, loading: 0 });
  });
});

describe('forward', () => {
  const source = { content: 'hello', format: 0, extra: 2 };
  const ok = (entries: unknown[]) => async () => ({ code: 200, data: entries });

  it('skips removed targets, sends groups first and stores one copy per answered target', async () => {
    const { ports, rows, calls } = fakePorts({
      messageForward: ok([
        { id: 7, action: '3', mid: 501, timestamp: T0 + 1 },
        { id: 2, action: '0', mid: 502, timestamp: T0 + 2 },
      ]),
    });
    const targets: ForwardTarget[] = [
      { kind: 'friend', id: 2 },
      { kind: 'friend', id: 3, removed: true },
      { kind: 'group', id: 7 },
    ];
    const result = await forwardMessage(ports, me, source, targets);
    expect(result.skipped.map((t) => t.id)).toEqual([3]);
    expect((calls[0][1] as { receiver: unknown }).receiver).toEqual([
      { action: '3', id: 7, age: 0 },
      { action: '0', id: 2, age: 0 },
    ]);
    expect([...rows.values()].map((r) => [r.type, r.sender, r.receiver, r.messageId, r.loading])).toEqual([
      ['group', 7, 1, 501, 0],
      ['chat', 1, 2, 502, 0],
    ]);
  });

  it.each([
    ['refused', async () => ({ code: 500, message: '转发对象无效' }), '转发对象无效'],
    ['unreachable', async () => Promise.reject(new Error('down')), '转发失败'],
  ])('ends with an error and stores nothing when %s', async (_n, answer, error) => {
    const { ports, rows } = fakePorts({ messageForward: answer as never });
    const result = await forwardMessage(ports, me, source, [{ kind: 'friend', id: 2 }]);
    expect(result).toMatchObject({ ok: false, error });
    expect(rows.size).toBe(0);
  });

  it('sends no request when every target is removed', async () => {
    const { ports, calls } = fakePorts();
    const result = await forwardMessage(ports, me, source, [{ kind: 'group', id: 7, removed: true }]);
    expect(result.ok).toBe(false);
    expect(calls).toEqual([]);
  });

  it('reduces a link to its title and address', async () => {
    const { ports, calls } = fakePorts({ messageForward: ok([]) });
    const link = JSON.stringify({ title: 'T', url: 'https://a.example', cover: 'x' });
    await forwardMessage(ports, me, { content: link, format: 6 }, [{ kind: 'friend', id: 2 }]);
    expect(JSON.parse((calls[0][1] as { content: string }).content)).toEqual({ title: 'T', url: 'https://a.example' });
  });
});

describe('recall', () => {
  const sent = (age: number, extra: Partial<OutgoingRow> = {}) =>
    ({ id: 1, messageId: 900, type: 'chat', action: '0', sender: 1, receiver: 2, extra: 1, content: 'oops', format: 0, loading: 0, fail: 0, timestamp: T0 - age, ...extra }) as OutgoingRow;

  it.each([
    ['within 5 minutes', sent(5 * 60_000), true],
    ['after 5 minutes', sent(5 * 60_000 + 1), false],
    ['still sending', sent(1000, { loading: 1 }), false],
    ['failed', sent(1000, { fail: 1 }), false],
    ["someone else's", sent(1000, { sender: 2, receiver: 1 }), false],
  ])('%s', async (_n, row, allowed) => {
    const { ports, rows, calls } = fakePorts({ revokeMsg: async () => ({ code: 200 }) });
    rows.set(1, { ...row });
    const result = await recallMessage(ports, row, me, () => undefined);
    expect(result.ok).toBe(allowed);
    expect(calls.length).toBe(allowed ? 1 : 0);
    if (allowed) expect(rows.get(1)).toMatchObject({ action: '101', backMsg: 'oops', backFormat: 0, format: 0, content: RECALLED_CONTENT });
  });

  it('recalls a group message as 310 and leaves the row when the server refuses', async () => {
    const accepted = fakePorts({ revokeMsg: async () => ({ code: 200 }) });
    const row = sent(1000, { type: 'group', action: '3', sender: 7, receiver: 1, extra: 1 });
    accepted.rows.set(1, { ...row });
    await recallMessage(accepted.ports, row, me, () => undefined);
    expect(accepted.ports.api.revokeMsg).toHaveBeenCalledWith(900, '3');
    expect(accepted.rows.get(1)!.action).toBe('310');

    const refused = fakePorts({ revokeMsg: async () => ({ code: 500, message: '消息不存在' }) });
    refused.rows.set(1, { ...row });
    expect(await recallMessage(refused.ports, row, me, () => undefined)).toEqual({ ok: false, error: '消息不存在' });
    expect(refused.rows.get(1)!.content).toBe('oops');
  });
});
