// The members a group's list picture is drawn from: the local member rows, or, for a group the store holds no
// members of (left, dissolved or not yet loaded), the member list the server gives for the group. The server's
// answer, a refusal included, is kept for the page's life; a request that did not get through is tried again.
import { MemberService } from '@/core/db';
import { groupAvatarMembers } from '@/core/conversations/list';
import { getGroup } from '@/features/rest/api/groups';

export interface AvatarMember {
  uid?: number;
  type?: number;
}

const fromServer = new Map<number, Promise<AvatarMember[]>>();

function serverMembers(groupId: number): Promise<AvatarMember[]> {
  let pending = fromServer.get(groupId);
  if (!pending) {
    pending = getGroup(groupId)
      .then((answer) => {
        const list = answer?.code === 200 ? (answer.data as { memberList?: unknown })?.memberList : null;
        return Array.isArray(list) ? (list as AvatarMember[]).filter((m) => m && Number(m.uid) > 0) : [];
      })
      .catch(() => {
        fromServer.delete(groupId);
        return [];
      });
    fromServer.set(groupId, pending);
  }
  return pending;
}

export async function groupPictureMembers(groupId: number): Promise<AvatarMember[]> {
  const local = (await MemberService.getMemebers({ groupId })) as AvatarMember[];
  return groupAvatarMembers(local.length ? local : await serverMembers(groupId));
}
