// The participant picker's request: a new call (from a group or the contacts) or more people for the
// running call. The call box shows the picker while `picker.open`.
import { reactive } from 'vue';
import { ElMessage } from 'element-plus';
import type { GroupKind, Participant } from '@/core/calls';
import { store } from '@/store';
import { groupCall } from './group-call';

export const picker = reactive({
  open: false,
  kind: 'groupRtcVoice' as GroupKind,
  /** The group whose members are listed; 0 lists the contacts. */
  groupId: 0,
  /** Already in the call: shown disabled, counted against the limit. */
  inCall: [] as number[],
  preselected: [] as Participant[],
  adding: false,
});

/** "callRtcBus" from a group chat, "reGroupRtcBus" from the call pages. */
export function pickForCall(kind: GroupKind, groupId: number, preselected: Participant[] = []): void {
  if (store.state.user.onLine) return void ElMessage.error('当前正在通话中');
  Object.assign(picker, { open: true, kind, groupId, inCall: [Number(store.state.user.user?.id)], preselected, adding: false });
}

export function pickToAdd(): void {
  const v = groupCall.view;
  Object.assign(picker, { open: true, kind: v.kind, groupId: v.groupId, inCall: v.memberList.map((m) => m.uid), preselected: [], adding: true });
}

export function picked(chosen: Participant[]): void {
  picker.open = false;
  if (picker.adding) groupCall.addMembers(chosen);
  else groupCall.start(picker.kind, chosen, picker.groupId);
}
