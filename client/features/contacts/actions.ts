// What the contact views do: find a person by phone, send and accept requests, remark names, remove a friend
// and open a conversation. The store changes first; the views hear of it on the bus.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { MessageService, ReplyService } from '@/core/db';
import { inConversation } from '@/core/conversations/membership';
import {
  APPLY_ACCEPTED,
  deleteLocalFriend,
  editApply,
  findApply,
  findFriends,
  insertFriend,
  setApplyUnread,
  setPersonDisturb,
  setUserAlias,
  unreadCount,
  type Apply,
  type Person,
} from '@/core/contacts';
import * as api from '@/features/rest/api/contacts';
import { bus } from '@/features/shell/bus';
import { dispatcher } from '@/features/conversations/dispatch';
import { store } from '@/store';
import { Action, Format } from '@/core/protocol/codes';
import { updateReply } from '@/app/messaging';

const SELF_TEXT = '不能添加自己哟~!';
const EMPTY_REQUEST_TEXT = '请填写验证信息~!';

function me(): { id: number; name: string; telephone: string } | null {
  const user = store.state.user.user;
  return user ? { id: Number(user.id), name: String(user.name ?? ''), telephone: String(user.telephone ?? '') } : null;
}

/** `FindUser` by the 11 typed digits. Searching one's own number never asks the server. */
export async function findByPhone(digits: string): Promise<Person | null> {
  const phone = digits.trim();
  if (!phone) return null;
  if ('+86' + phone === me()?.telephone) {
    ElMessage.error(SELF_TEXT);
    return null;
  }
  const answer = await api.FindUser(phone);
  if (answer.code !== 200 || !answer.data) {
    ElMessage.error(answer.message || '未找到该用户');
    return null;
  }
  // A stranger's number is not shown by the server, but the searcher typed it.
  return { ...answer.data, telephone: answer.data.telephone || '+86' + phone } as Person;
}

export const requestGreeting = () => '我是' + (me()?.name ?? '');

/** `applyFriend`; true when sent. An empty text is refused before asking the server. */
export async function sendRequest(uid: number, text: string, successText = '已经发送好友请求'): Promise<boolean> {
  if (!text.trim()) {
    ElMessage.error(EMPTY_REQUEST_TEXT);
    return false;
  }
  const answer = await api.applyFriend(uid, text);
  if (answer.code !== 200) {
    // The layer stays open with the text, so the person can change what the server refused.
    if (answer.message) ElMessage.error(answer.message);
    return false;
  }
  ElMessage.success(successText);
  return true;
}

/** Reloads the store's friend list (`SET_FRIENDLIST`). */
export async function loadFriends(search?: string) {
  const friends = await findFriends(search || undefined);
  store.commit('user/SET_FRIENDLIST', friends);
  return friends;
}

/** Entering the inbox: every request is seen, and the badge goes to 0. */
export async function enterInbox(): Promise<Apply[]> {
  await setApplyUnread();
  return reloadInbox();
}

export async function reloadInbox(): Promise<Apply[]> {
  const applies = await findApply();
  store.commit('user/SET_APPLY', applies);
  store.commit('user/SET_BOOKNUMBER', unreadCount(applies));
  await updateReply();
  return applies;
}

/** A message written here that only this device knows of (a notice), landed as read in its conversation. */
async function storeLocalNotice(peer: number, action: string, content: string): Promise<void> {
  const user = me()!;
  const now = Date.now();
  await dispatcher.landing.landRow(
    {
      messageId: now, isLocal: 1, type: 'chat', action, sender: user.id, receiver: peer, name: user.name, alias: '',
      title: '', callTime: '', content, format: Format.Text, quote: '', unread: 0, loading: 0, fail: 0, readCount: 0,
      ageBegineTime: 0, appendixId: -1, age: 0, timestamp: now, createtime: now, extra: -1,
    },
    peer,
  );
}

/**
 * "同意": the server first; then the person is a friend here too, with a notice opening the conversation. A refusal
 * (the request was withdrawn or accepted elsewhere) changes nothing here: the person would otherwise look like a
 * friend the server does not know of. True when accepted.
 */
export async function acceptRequest(apply: Apply, remark: string): Promise<boolean> {
  const alias = remark.trim();
  const agreed = await api.agreeFriend({ uid: apply.id, alias });
  if (agreed.code !== 200) {
    ElMessage.error(agreed.message || '好友申请已失效');
    return false;
  }
  // Accepted on the server: a profile that cannot be fetched now must not leave the friend out here.
  const answer = await api.getUserInfo(apply.id).catch(() => null);
  const person = answer?.code === 200 && answer.data ? answer.data : { id: apply.id, name: apply.name };
  await insertFriend(apply.id, { ...person, ...(alias ? { alias } : {}) });
  await editApply(apply.id, { status: APPLY_ACCEPTED });
  await storeLocalNotice(apply.id, Action.FriendAccepted, `你已添加了${person.name ?? apply.name}，现在可以开始聊天了。`);
  await reloadInbox();
  if (alias) await rememberAlias(apply.id, alias);
  bus.emit('RefreshBook', { id: apply.id });
  return true;
}

/** The remark name in the store, the alias map and the person's conversation. */
async function rememberAlias(id: number, alias: string): Promise<void> {
  await setUserAlias(id, alias);
  store.commit('user/SET_ALIAS', { ...store.state.user.aliasMap, [String(id)]: alias });
  await ReplyService.editDatas({ type: 'chat', sender: id }, { alias });
  await updateReply();
}

/** "备注": saved on the server first; only then here. */
export async function saveRemark(id: number, alias: string): Promise<boolean> {
  const answer = await api.setFalias({ uid: id, alias: alias.trim() });
  if (answer.code !== 200) {
    ElMessage.error(answer.message || '备注保存失败');
    return false;
  }
  await rememberAlias(id, alias.trim());
  bus.emit('RefreshBook', { id });
  return true;
}

/**
 * "删除好友": the friendship, the conversation with its messages, then the list. A removal the server refuses
 * keeps everything here and says why (the conversation would otherwise be gone while the friendship stays);
 * "not a friend" means the friendship is already gone there, so this side follows. True when removed.
 */
export async function removeFriend(id: number): Promise<boolean> {
  const answer = await api.deleteFriend(id);
  if (answer?.code !== 200 && answer?.code !== 404) {
    ElMessage.error(answer?.message || '删除好友失败');
    return false;
  }
  await deleteLocalFriend(id);
  const user = me()!;
  const candidates = await MessageService.getTable([{ type: 'chat', sender: id }, { or: { type: 'chat', receiver: id } }]);
  const ids = candidates.filter((m) => inConversation(m, 'chat', id, user.id)).map((m) => m.id);
  if (ids.length) await MessageService.delMessages({ id: { in: ids } });
  await ReplyService.delDataByIds({ type: 'chat', sender: id });
  await updateReply();
  await loadFriends();
  bus.emit('RefreshBook', { id });
  return true;
}

/** "消息免打扰" for a person: here at once, then the server (its answer changes nothing). */
export async function setDisturb(id: number, on: boolean): Promise<void> {
  await setPersonDisturb(id, on ? 1 : 0);
  const params = { targetId: id, type: 1 };
  await (on ? api.setUserDisturb(params) : api.deleteUserDisturb(params)).catch(() => undefined);
  await updateReply();
}

/** The route of a one-to-one chat; its conversation is created first when there is none. */
export async function openConversation(id: number): Promise<{ name: 'groupChat'; query: { id: string; action: typeof Action.ChatMessage } }> {
  await dispatcher.landing.openConversation(Action.ChatMessage, Number(id));
  return { name: 'groupChat', query: { id: String(id), action: Action.ChatMessage } };
}
