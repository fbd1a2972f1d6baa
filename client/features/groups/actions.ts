// What the group views do: create, invite, remove, leave, dissolve, rename, the notice, the own group name,
// handing over, the all-members mute and do-not-disturb. The server goes first; a refused request changes
// nothing here and says why. The store changes next; the views hear of it on the bus.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { MessageService, ReplyService, UserService, type Row } from '@/core/db';
import {
  CREATED_TEXT,
  deleteGroup,
  deleteGroupMember,
  editGroupLeader,
  editLocalGroupName,
  editLocalGroupNotice,
  groupReply,
  insertGroup,
  joinGroupMember,
  newGroupName,
  noticeText,
  renamedText,
  setGroupDisabed,
  setGroupDisturb,
  setMemberAlias,
  transferredText,
} from '@/core/groups';
import * as api from '@/features/rest/api/groups';
import { deleteUserDisturb, setUserDisturb } from '@/features/rest/api/contacts';
import { currentSession, dispatcher } from '@/features/conversations/dispatch';
import { bus } from '@/features/shell/bus';
import { Action, Format } from '@/core/protocol/codes';
import { updateReply } from '@/app/messaging';

const NOT_FOUND_TEXT = '群组不存在';

type Answer = { code?: number; message?: string } | undefined;

/** True when the server accepted; otherwise its reason is shown. */
function accepted(answer: Answer, fallback = '操作失败'): boolean {
  if (answer?.code === 200) return true;
  ElMessage.error(answer?.message || fallback);
  return false;
}

function me(): { userId: number; userName: string } {
  const session = currentSession();
  if (!session) throw new Error('未登录');
  return session;
}

/** A notice only this device knows of, landed as read in the group's conversation (an open chat shows it at once). */
async function storeLocalNotice(groupId: number, action: string, content: string): Promise<void> {
  const { userId, userName } = me();
  const now = Date.now();
  await dispatcher.landing.landRow(
    {
      messageId: now, isLocal: 1, type: 'group', action, sender: groupId, receiver: userId, name: userName, alias: '',
      title: JSON.stringify({ name: userName }), callTime: '', content, format: Format.Text, quote: '', unread: 0, loading: 0,
      fail: 0, readCount: 0, ageBegineTime: 0, appendixId: -1, age: 0, timestamp: now, createtime: now, extra: userId,
    },
    groupId,
  );
}

/** Fetches the group and stores it with its members and robots; false when the server does not give it. */
async function loadGroup(id: number): Promise<boolean> {
  const answer = await api.getGroup(id);
  if (answer?.code !== 200 || !answer.data) return false;
  await insertGroup(answer.data);
  return true;
}

export interface Chosen {
  id: number;
  name: string;
}

/**
 * "创建群聊": the group on the server, then here with its first notice. Answers the new group's id or null. The
 * caller keeps `requestId` for the attempts at one group: a repeated request (its answer lost, or the group not
 * fetched afterwards) gets the group the first one made instead of a second one.
 */
export async function createGroup(chosen: readonly Chosen[], requestId: string): Promise<number | null> {
  const { userName } = me();
  const name = newGroupName(chosen.map((p) => p.name), userName);
  const answer = await api.createGroup({ name, idList: chosen.map((p) => p.id), requestId });
  if (!accepted(answer, '创建失败')) return null;
  const id = Number(answer.data);
  if (!(await loadGroup(id))) {
    ElMessage.error('创建失败');
    return null;
  }
  const [known] = await ReplyService.getTable({ type: 'group', sender: id });
  if (!known) await storeLocalNotice(id, Action.AddedToGroup, CREATED_TEXT);
  await updateReply();
  bus.emit('refreshGroupInfo', { id });
  return id;
}

/** "邀请": the new members are written at once; the others hear of them from the server. */
export async function inviteMembers(groupId: number, chosen: readonly Chosen[]): Promise<boolean> {
  const ids = chosen.map((p) => p.id);
  if (!accepted(await api.inviteMembers({ idList: ids, groupId }))) return false;
  const users = await UserService.getTable({ id: { in: ids } });
  const byId = new Map(users.map((u) => [Number(u.id), u]));
  const now = Date.now();
  await joinGroupMember(
    chosen.map((p) => ({ uid: p.id, name: String(byId.get(p.id)?.name ?? p.name), type: 0, createTime: now })),
    groupId,
  );
  await updateReply();
  bus.emit('refreshGroupMember', { id: groupId });
  return true;
}

export async function removeMembers(groupId: number, uids: readonly number[]): Promise<boolean> {
  if (!accepted(await api.deleteMembers({ idList: [...uids], groupId }))) return false;
  await deleteGroupMember(groupId, [...uids]);
  bus.emit('refreshGroupMember', { id: groupId });
  await updateReply();
  return true;
}

/** After leaving or dissolving: the group is gone here, with its conversation and messages. */
async function forgetGroup(groupId: number): Promise<void> {
  await deleteGroup(groupId);
  await MessageService.delMessages({ type: 'group', sender: groupId });
  await ReplyService.delDataByIds({ type: 'group', sender: groupId });
  await updateReply();
  bus.emit('refreshGroupInfo', { id: groupId });
}

export async function leaveGroup(groupId: number): Promise<boolean> {
  if (!accepted(await api.quitGroup(groupId))) return false;
  await forgetGroup(groupId);
  return true;
}

export async function dissolveGroup(groupId: number): Promise<boolean> {
  const answer = await api.dissolveGroup(groupId);
  if (answer?.code !== 200) {
    ElMessage.error(NOT_FOUND_TEXT);
    return false;
  }
  await forgetGroup(groupId);
  return true;
}

export const EMPTY_NAME_TEXT = '名称不能为空';

/** "群名称": false when nothing was saved (empty, unchanged or refused). */
export async function renameGroup(group: Row, typed: string): Promise<boolean> {
  const name = typed.trim();
  if (!name) {
    ElMessage.error(EMPTY_NAME_TEXT);
    return false;
  }
  if (name === String(group.name ?? '')) return false;
  const id = Number(group.id);
  if (!accepted(await api.renameGroup(id, name))) return false;
  await editLocalGroupName(id, name);
  if (await groupReply(id)) {
    await ReplyService.editDatas({ type: 'group', sender: id }, { name });
    await storeLocalNotice(id, Action.GroupRenamed, renamedText(me().userName, name));
    bus.emit('updateReply', { chatid: id });
    await updateReply();
  }
  bus.emit('refreshGroupInfo', { id });
  return true;
}

/** "群公告": an unchanged text asks nothing. */
export async function editNotice(group: Row, text: string): Promise<boolean> {
  if (text === String(group.notice ?? '')) return false;
  const id = Number(group.id);
  if (!accepted(await api.addGroupNotice({ text, groupId: id }))) return false;
  await editLocalGroupNotice(id, text);
  if (await groupReply(id)) {
    await storeLocalNotice(id, Action.GroupNoticeChanged, noticeText(text));
    await updateReply();
  }
  bus.emit('refreshGroupInfo', { id });
  return true;
}

/** "群昵称": empty means the own name. */
export async function editMyAlias(groupId: number, current: string, typed: string): Promise<boolean> {
  if (typed === current) return false;
  const { userId, userName } = me();
  const alias = typed.trim() || userName;
  if (!accepted(await api.setMemberAlias({ alias, groupId }))) return false;
  await setMemberAlias(userId, groupId, alias);
  bus.emit('refreshGroupMember', { id: groupId });
  return true;
}

/** "转让群": the server does not tell the one who handed over, so their conversation gets the notice here. */
export async function transferGroup(groupId: number, uid: number, name: string): Promise<boolean> {
  if (!accepted(await api.transferGroup(groupId, uid))) return false;
  await editGroupLeader(groupId, uid);
  if (await groupReply(groupId)) {
    await storeLocalNotice(groupId, Action.GroupOwnerChanged, transferredText(name));
    await updateReply();
  }
  bus.emit('refreshGroupMember', { id: groupId });
  bus.emit('updateReply', { chatid: groupId });
  return true;
}

/** "全员禁言": the owner switches the mute of everybody else. */
export async function setMuteAll(groupId: number, on: boolean): Promise<boolean> {
  if (!accepted(await (on ? api.blockGroup(groupId) : api.unblockGroup(groupId)))) return false;
  await setGroupDisabed(groupId, on ? 1 : 0);
  bus.emit('updateReply', { chatid: groupId });
  await updateReply();
  return true;
}

/** "免打扰": here at once, then the server (its answer changes nothing). */
export async function setDisturb(groupId: number, on: boolean): Promise<void> {
  await setGroupDisturb(groupId, on ? 1 : 0);
  const params = { targetId: groupId, type: 2 };
  await (on ? setUserDisturb(params) : deleteUserDisturb(params)).catch(() => undefined);
  await updateReply();
}

/** The group's conversation, created when missing, and the chat route that opens it. */
export async function openGroupChat(groupId: number): Promise<{ name: 'groupChat'; query: { id: string; action: typeof Action.GroupMessage } }> {
  await dispatcher.landing.openConversation(Action.GroupMessage, Number(groupId));
  return { name: 'groupChat', query: { id: String(groupId), action: Action.GroupMessage } };
}
