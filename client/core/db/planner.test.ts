import 'fake-indexeddb/auto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { toDnf, matchesDnf, type Condition } from './condition';
import { planConjunction } from './planner';
import { SCHEMA } from './schema';
import { closeUserDb, initUserDatabase, type UserDatabase } from './database';
import { count, normalizeOrder, select } from './query';
import type { Row } from './rows';

const messages = SCHEMA.Messages;
const desc = (by: string) => ({ by, type: 'desc' });

describe('index choice', () => {
  const cases: Array<[string, Condition, { by: string; type: string }[], string[], boolean]> = [
    ['one-to-one page', { type: 'chat', sender: 1, receiver: 2, id: { '<': 9 } }, [desc('timestamp')], ['type', 'sender', 'receiver', 'timestamp'], true],
    ['group page', { type: 'group', sender: 50 }, [desc('timestamp')], ['type', 'sender', 'timestamp'], true],
    ['unread count of a kind', { type: 'chat', unread: 1, receiver: 1 }, [], ['type', 'unread', 'receiver'], true],
    ['unread count of one conversation', { type: 'group', sender: 50, unread: 1 }, [], ['type', 'sender', 'unread'], true],
    ['server id', { messageId: 77 }, [], ['messageId'], true],
    ['several server ids', { messageId: { in: [1, 2] } }, [], ['messageId'], true],
    ['row id range', { id: { '>': 10 } }, [], ['id'], true],
    ['text search alone scans', { content: { like: '%a%' } }, [], [], true],
  ];
  it.each(cases)('%s', (_name, condition, order, index, ordered) => {
    const plan = planConjunction(messages, toDnf(condition)[0], normalizeOrder(order));
    expect(plan.index).toEqual(index);
    expect(plan.ordered).toBe(ordered);
  });

  it('lists conversations in order straight from the index', () => {
    const plan = planConjunction(SCHEMA.Replys, toDnf({ receiver: 1 })[0], normalizeOrder([desc('top'), desc('updatetime')]));
    expect(plan).toMatchObject({ index: ['receiver', 'top', 'updatetime'], ordered: true, residual: [] });
  });
});

// Index-planned reads must give exactly what a plain filter-and-sort over all rows gives.
describe('planned reads agree with a full scan', () => {
  let db: UserDatabase;
  const rows: Row[] = [];
  beforeAll(async () => {
    db = await initUserDatabase('planner-check');
    let seed = 7;
    const rand = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31), seed % n);
    for (let i = 1; i <= 400; i++) {
      rows.push({
        id: i,
        messageId: 10_000 + i,
        type: ['chat', 'group', 'system'][rand(3)],
        action: '0',
        name: 'n',
        format: 0,
        sender: rand(5),
        receiver: rand(3),
        extra: rand(4) - 1,
        content: `c${rand(10)}`,
        unread: rand(2),
        timestamp: rand(50),
      });
    }
    await db.tableOf('Messages').bulkAdd(rows);
  });
  afterAll(() => closeUserDb());

  const conditions: Condition[] = [
    { type: 'chat', sender: 1, receiver: 2 },
    [{ type: 'chat' }, [{ sender: 1, receiver: 2 }, { or: { sender: 2, receiver: 1 } }], { id: { '<': 300 } }],
    { type: 'group', sender: 3, timestamp: { '>': 10, '<=': 40 } },
    { type: 'group', sender: 3, timestamp: { '>=': 10, '<': 40 } },
    { type: 'group', unread: 1, extra: { '!=': 1 } },
    { type: 'chat', unread: 1, receiver: { '>': 0 } },
    { type: 'system', sender: { in: [0, 4] } },
    [{ type: 'chat', sender: 0 }, { or: { content: { like: '%C3%' } } }],
    { messageId: { in: [10_005, 10_001, 10_300, 10_001, 99] } },
    { type: { in: ['system', 'group'] }, unread: 1 },
    [{ type: { in: ['chat', 'group'] }, extra: { '!=': 1 } }, { or: { sender: 2, unread: 0 } }],
  ];
  const orders = [[desc('timestamp')], [{ by: 'sender', type: 'asc' }, desc('timestamp')], []];

  it.each(conditions.map((c, i) => [i, c] as const))('condition %i', async (_i, condition) => {
    const table = db.tableOf('Messages');
    const dnf = toDnf(condition);
    const expected = rows.filter((r) => matchesDnf(r, dnf));
    expect(await count(table, messages, condition)).toBe(expected.length);
    for (const order of orders) {
      const o = normalizeOrder(order);
      const sorted = [...expected].sort((a, b) => {
        for (const { column, desc: d } of o) if (a[column] !== b[column]) return (a[column] < b[column] ? -1 : 1) * (d ? -1 : 1);
        return 0;
      });
      const got = await select(table, messages, condition, { order, limit: 7, offset: 2 });
      const key = (r: Row) => o.map((x) => r[x.column]).join('|');
      expect(got.map(key)).toEqual(sorted.slice(2, 9).map(key));
      expect(got.every((r) => matchesDnf(r, dnf))).toBe(true);
      const all = await select(table, messages, condition, { order });
      expect(all.map(key)).toEqual(sorted.map(key));
      expect(all.map((r) => r.id).sort((a, b) => a - b)).toEqual(expected.map((r) => r.id));
    }
  });
});
