import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { closeUserDatabase, emptyMembers, friendAliases, initInsertData, initUserDatabase } from './database';
import { MemberService } from '@/core/db';

afterEach(() => closeUserDatabase());

describe('the shell over the local store', () => {
  it('loads a snapshot, keeps the aliases of friends still present, and empties members for the next load', async () => {
    await initUserDatabase(7);
    const first = {
      code: 200,
      data: {
        friendList: [
          // The server sends a user's gender as text; the table declares a number.
          { id: 5, name: 'Mum', alias: '妈妈', gender: '0' },
          { id: 6, name: 'Bo', alias: '' },
        ],
        groupList: [{ id: 9, uid: 5, name: 'G', memberList: [{ uid: 5, groupId: 9, name: 'Mum' }] }],
      },
    };
    await initInsertData(first, { code: 200, data: {} });
    expect(await friendAliases()).toEqual({ 5: '妈妈' });
    expect(await MemberService.getTotals()).toBe(1);
    await emptyMembers();
    expect(await MemberService.getTotals()).toBe(0);
    expect(localStorage.getItem('7_WEB')).toBe('true');
  });
});
