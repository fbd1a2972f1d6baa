import { beforeEach, describe, expect, it, vi } from 'vitest';

const local = vi.hoisted(() => new Map<number, Array<{ uid: number; type: number }>>());
const getGroup = vi.hoisted(() => vi.fn());
vi.mock('@/core/db', () => ({ MemberService: { getMemebers: async ({ groupId }: { groupId: number }) => local.get(groupId) ?? [] } }));
vi.mock('@/features/rest/api/groups', () => ({ getGroup }));

import { groupPictureMembers } from './group-avatar-members';

describe("a group's list picture", () => {
  beforeEach(() => getGroup.mockReset());

  it('uses the local members, owner first, without asking the server', async () => {
    local.set(1, [{ uid: 5, type: 0 }, { uid: 6, type: 1 }]);
    expect((await groupPictureMembers(1)).map((m) => m.uid)).toEqual([6, 5]);
    expect(getGroup).not.toHaveBeenCalled();
  });

  it("falls back to the server's member list once per group, and to nothing when it cannot be had", async () => {
    getGroup.mockResolvedValueOnce({ code: 200, data: { memberList: [{ uid: 7, type: 0 }, { uid: 8, type: 1 }, { bad: 1 }] } });
    expect((await groupPictureMembers(2)).map((m) => m.uid)).toEqual([8, 7]);
    expect((await groupPictureMembers(2)).map((m) => m.uid)).toEqual([8, 7]);
    expect(getGroup).toHaveBeenCalledTimes(1);

    getGroup.mockResolvedValueOnce({ code: 403, message: '无权查看' });
    expect(await groupPictureMembers(3)).toEqual([]);
    expect(await groupPictureMembers(3)).toEqual([]);
    expect(getGroup).toHaveBeenCalledTimes(2); // a refusal is an answer

    getGroup.mockRejectedValueOnce(new Error('offline'));
    expect(await groupPictureMembers(4)).toEqual([]);
    getGroup.mockResolvedValueOnce({ code: 200, data: { memberList: [{ uid: 9, type: 1 }] } });
    expect((await groupPictureMembers(4)).map((m) => m.uid)).toEqual([9]);
  });
});
