import { describe, expect, it, vi } from 'vitest';
import { isUnreachable, type OutboxEntry, type OutboxPort } from './outbox';
import { sendMessage, sendOutbox } from './pipeline';
import type { OutgoingRow, SendPorts } from './types';

const me = { id: 1, name: '林晓' };
const chat = { chatid: 2, chataction: '0' };
const offline = Object.assign(new Error('Network Error'), { code: 'ERR_NETWORK' });
const refused = Object.assign(new Error('Request failed'), { response: { status: 400 } });

/** A store and outbox in memory; `server` decides each send's fate in turn. */
function world() {
  const rows = new Map<number, OutgoingRow>();
  const box = new Map<number, OutboxEntry>();
  let next = 1;
  let online = true;
  let server: (body: { content: string }) => Promise<unknown> = async () => ({ code: 200, data: 100 + next });
  const sent: string[] = [];
  let serverId = 500;
  const outbox: OutboxPort = {
    async add(e) {
      box.set(e.rowId, e);
      Object.assign(rows.get(e.rowId)!, { waiting: 1 });
    },
    async remove(id) {
      box.delete(id);
      if (rows.has(id)) rows.get(id)!.waiting = 0;
    },
    entries: async () => [...box.values()].sort((a, b) => a.rowId - b.rowId),
    online: () => online,
  };
  const ports: SendPorts = {
    outbox,
    api: {
      sendMsg: vi.fn(async (body: any) => {
        const answer = (await server(body)) as { code: number };
        if (answer.code === 200) sent.push(body.content);
        return { ...answer, data: ++serverId };
      }),
      sendGroupMsg: vi.fn(),
      messageForward: vi.fn(),
      revokeMsg: vi.fn(),
      callRobot: vi.fn(),
    },
    store: {
      async landMessage(row) {
        const stored = { ...row, id: next++ };
        rows.set(stored.id, stored);
        return stored;
      },
      async updateMessageId(sid, id, time) {
        Object.assign(rows.get(id)!, { messageId: sid, loading: 0, fail: 0, timestamp: time });
      },
      async updateMessageState(id, loading, fail) {
        Object.assign(rows.get(id)!, { loading, fail });
      },
      updateRecall: vi.fn(),
      async deleteMessage(id) {
        rows.delete(id);
      },
      getRow: async (id) => (rows.has(id) ? { ...rows.get(id)! } : null),
    },
    conversations: { landChange: vi.fn(async () => undefined), updateReply: vi.fn(async () => undefined) },
  };
  const send = (content: string) => sendMessage(ports, chat, me, { content, format: 0, title: '{}' }, () => undefined);
  return {
    ports, rows, box, sent, send,
    setOnline: (v: boolean) => (online = v),
    setServer: (f: typeof server) => (server = f),
    state: (id: number) => { const r = rows.get(id)!; return `${r.loading}${r.fail}${r.waiting ?? 0}`; },
  };
}

describe('the outbox', () => {
  it.each([
    ['no answer at all', offline, true],
    ['a failing server or proxy', { response: { status: 502 } }, true],
    ['a refusal', refused, false],
    ['an expired session', { response: { status: 401 } }, false],
  ])('counts %s as unreachable: %s', (_, error, expected) => {
    expect(isUnreachable(error)).toBe(expected);
  });

  it('keeps messages written offline waiting, then sends them in order, once', async () => {
    const w = world();
    w.setServer(async () => { throw offline; });
    const first = await w.send('一 & 😀');
    expect(first).toMatchObject({ ok: false, waiting: true });
    expect(w.state(1)).toBe('101'); // sending, not failed, waiting
    // Later ones queue behind it without trying the server.
    w.setOnline(false);
    await w.send('二');
    w.setOnline(true);
    await w.send('三');
    expect(w.ports.api.sendMsg).toHaveBeenCalledTimes(1);
    expect([...w.box.keys()]).toEqual([1, 2, 3]);

    // Still out of reach: the run stops at the first and keeps all three.
    expect(await sendOutbox(w.ports, () => undefined)).toEqual({ waiting: true });
    expect(w.box.size).toBe(3);

    w.setServer(async () => ({ code: 200 }));
    const shown: number[] = [];
    expect(await sendOutbox(w.ports, (r) => shown.push(Number(r.id)))).toEqual({ waiting: false });
    expect(w.sent).toEqual(['一 & 😀', '二', '三']);
    expect(shown).toEqual([1, 2, 3]);
    expect([1, 2, 3].map(w.state)).toEqual(['000', '000', '000']);
    // A second run finds nothing left to send.
    await sendOutbox(w.ports, () => undefined);
    expect(w.sent).toHaveLength(3);
  });

  it('marks failed only what the server refuses, goes on with the rest, and drops deleted messages', async () => {
    const w = world();
    w.setOnline(false);
    await w.send('被拒');
    await w.send('删掉的');
    await w.send('好的');
    await w.ports.store.deleteMessage(2);
    w.setOnline(true);
    w.setServer(async (body) => {
      if (body.content === '被拒') throw refused;
      return { code: 200 };
    });
    expect(await sendOutbox(w.ports, () => undefined)).toEqual({ waiting: false });
    expect(w.state(1)).toBe('010');
    expect(w.sent).toEqual(['好的']);
    expect(w.box.size).toBe(0);
  });

  it('sends at once while online with nothing waiting', async () => {
    const w = world();
    expect(await w.send('在线')).toMatchObject({ ok: true });
    expect(w.box.size).toBe(0);
  });
});
