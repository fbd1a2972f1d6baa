import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeUserDb, DisturbService, initUserDatabase, MessageService, NewService, ReplyService, type Row } from '../db';
import { countTabBadges, Refresher } from './refresh';

const ME = 1;
let n = 0;

beforeEach(async () => {
  await initUserDatabase(`refresh-${++n}`);
});
afterEach(() => closeUserDb());

const msg = (over: Row): Row => ({ action: '0', name: 'x', content: 'c', format: 0, receiver: ME, unread: 1, ...over });

describe('Refresher', () => {
  it('folds a burst into one refresh and requests made during a refresh into exactly one more', async () => {
    await ReplyService.insert([{ sender: 2, receiver: ME, type: 'chat', action: '0', updatetime: 1 }]);
    const lists: Row[][] = [];
    const refresher = new Refresher({ userId: () => ME, onList: (rows) => lists.push(rows), onBadges: () => undefined }, 5);
    const burst = Array.from({ length: 50 }, () => refresher.request({ list: true }));
    await Promise.all(burst);
    expect(lists).toHaveLength(1);

    let more: Promise<void>[] = [];
    const during = new Refresher(
      {
        userId: () => ME,
        onList: (rows) => {
          lists.push(rows);
          if (lists.length === 2) more = Array.from({ length: 20 }, () => during.request({ list: true }));
        },
        onBadges: () => undefined,
      },
      5,
    );
    await during.request({ list: true });
    await Promise.all(more);
    expect(lists).toHaveLength(3);
  });
});

describe('tab badges', () => {
  it('spaces refreshes by the time the last one took, but not after a quiet spell', async () => {
    let clock = 10_000;
    const waits: number[] = [];
    const spy = vi.spyOn(globalThis, 'setTimeout');
    let more: Promise<void>[] = [];
    const refresher = new Refresher(
      {
        userId: () => ME,
        onList: () => {
          clock += 500; // a slow refresh
          if (!more.length) more = [refresher.request({ list: true })];
        },
        onBadges: () => undefined,
      },
      5,
      () => clock,
    );
    const timerCalls = () => spy.mock.calls.map(([, ms]) => Number(ms)).filter((ms) => ms >= 5);
    await refresher.request({ list: true });
    await Promise.all(more);
    waits.push(...timerCalls());
    spy.mockClear();
    clock += 2_000; // quiet
    await refresher.request({ list: true });
    waits.push(...timerCalls());
    spy.mockRestore();
    // First request, the one made during the slow refresh (after it), then the one after the quiet spell.
    expect(waits).toEqual([5, 500, 5]);
  });

  it('count unread messages from others, leaving muted parties out, plus unread friend requests', async () => {
    await MessageService.insert([
      msg({ messageId: 1, type: 'chat', sender: 2 }),
      msg({ messageId: 2, type: 'chat', sender: 3 }), // muted
      msg({ messageId: 3, type: 'chat', sender: ME, receiver: 2 }), // mine
      msg({ messageId: 4, type: 'chat', sender: 2, unread: 0 }),
      msg({ messageId: 5, type: 'group', action: '3', sender: 50, extra: 2 }),
      msg({ messageId: 6, type: 'group', action: '3', sender: 50, extra: ME }), // mine
      msg({ messageId: 7, type: 'group', action: '3', sender: 51, extra: 2 }), // muted group
      msg({ messageId: 8, type: 'system', action: '2', sender: 10000 }),
      msg({ messageId: 9, type: 'official', action: '200', sender: 70 }),
    ]);
    await DisturbService.insert([{ type: 1, targetId: 3 }, { type: 2, targetId: 51 }]);
    await NewService.insert([{ id: 9, name: 'a', status: 0, unread: 1 }, { id: 10, name: 'b', status: 0, unread: 0 }]);
    expect(await countTabBadges(ME)).toEqual({ chatNumber: 4, bookNumber: 1, appBadge: 5 });
  });
});
