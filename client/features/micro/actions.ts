// What the service-account pages do: search, follow, unfollow, open the conversation, and the store side of
// talking to an account. The server answers first; the device follows.
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import type { InboundRecord } from '@/core/dispatch';
import { inConversation } from '@/core/conversations/membership';
import { MessageService, ReplyService, type Row } from '@/core/db';
import * as api from '@/features/rest/api/favorites';
import { dispatcher } from '@/features/conversations/dispatch';
import { openInternalBrowser } from '@/features/browser/open';
import { siteinfo } from '@/config/siteinfo';
import { store } from '@/store';
import { findOfficials, insertMicro, toAccount, unfollowMicro, type Account } from './officials';
import type { AccountMessage } from './conversation';
import { Action, Format } from '@/core/protocol/codes';
import { updateReply } from '@/app/messaging';

const NO_WEBSITE_TEXT = '该服务号暂未配置主页地址';

function me(): { id: number; name: string } | null {
  const user = store.state.user.user;
  return user ? { id: Number(user.id), name: String(user.name ?? '') } : null;
}

/** Reloads the side list (`microServerList`). */
export async function loadMicroList(text?: string): Promise<Row[]> {
  const rows = await findOfficials(text);
  store.commit('user/SET_MICRO', rows);
  return rows;
}

export async function searchAccounts(text: string): Promise<Account[] | null> {
  const name = text.trim();
  if (!name) return null;
  const answer = await api.getOfficalAccountList(name).catch(() => null);
  if (answer?.code !== 200 || !Array.isArray(answer.data)) {
    ElMessage.error(answer?.message || '搜索失败');
    return null;
  }
  return answer.data.map(toAccount).filter((a: Account | null): a is Account => a !== null);
}

/** The profile from the server, or null when it does not know the account. */
export async function fetchAccount(id: number): Promise<Account | null> {
  const answer = await api.getOfficalDetail(id).catch(() => null);
  return answer?.code === 200 ? toAccount(answer.data) : null;
}

/** A message of the account stored here as if it had come in (the greeting, canned texts, web-hook answers). */
export async function storeAccountMessage(accountId: number, message: AccountMessage): Promise<void> {
  const user = me();
  if (!user) return;
  const now = Date.now();
  const record: InboundRecord = {
    id: String(now), action: Action.ServiceAccountMessage, content: message.content, format: String(message.format), sender: String(accountId),
    receiver: String(user.id), extra: '', title: '{}', timestamp: now, isLocal: 1, loading: 0,
  };
  await dispatcher.landing.landRecords([record]);
}

/** The user's own message to the account, landed in its conversation. */
export async function storeOwnMessage(accountId: number, content: string, format: number): Promise<void> {
  const user = me();
  if (!user) return;
  const now = Date.now();
  await dispatcher.landing.landRow(
    {
      messageId: now, isLocal: 1, type: 'official', action: Action.ServiceAccountMessage, sender: user.id, receiver: accountId, name: user.name,
      alias: '', title: '{}', callTime: '', content, format, quote: '', unread: 0, loading: 0, fail: 0, readCount: 0,
      ageBegineTime: 0, appendixId: -1, age: 0, timestamp: now, createtime: now, extra: -1,
    },
    accountId,
  );
}

// The server pushes a new follower the account's articles as soon as it has stored the follow, which can be
// before this device has stored the account; the dispatcher waits for a follow under way before it decides.
const followsUnderWay = new Map<number, Promise<boolean>>();

export function followSettled(id: number): Promise<unknown> {
  return followsUnderWay.get(Number(id)) ?? Promise.resolve();
}

/** "关注": the server, the device, then the account's greeting as its first message. */
export function followAccount(account: Account): Promise<boolean> {
  const running = follow(account).finally(() => followsUnderWay.delete(account.id));
  followsUnderWay.set(account.id, running);
  return running;
}

async function follow(account: Account): Promise<boolean> {
  const answer = await api.follow(account.id).catch(() => null);
  if (answer?.code !== 200) {
    ElMessage.error(answer?.message || '关注失败');
    return false;
  }
  const full = (await fetchAccount(account.id)) ?? account;
  await insertMicro(full);
  if (full.greet) await storeAccountMessage(full.id, { content: full.greet, format: Format.Text });
  await updateReply();
  return true;
}

/** "取消关注": the server, the device, the conversation with its messages, then the lists. */
export async function unfollowAccount(id: number): Promise<boolean> {
  const answer = await api.unFollow(id).catch(() => null);
  if (answer?.code !== 200) {
    ElMessage.error(answer?.message || '取消关注失败');
    return false;
  }
  await unfollowMicro(id);
  const user = me();
  if (user) {
    const candidates = await MessageService.getTable([{ type: 'official', sender: id }, { or: { type: 'official', receiver: id } }]);
    const ids = candidates.filter((m) => inConversation(m, 'official', id, user.id)).map((m) => m.id);
    if (ids.length) await MessageService.delMessages({ id: { in: ids } });
  }
  await ReplyService.delDataByIds({ type: 'official', sender: id });
  await updateReply();
  await loadMicroList();
  return true;
}

/** The route of an account's conversation; the entry is created first when there is none. */
export async function openMicroChat(id: number): Promise<{ name: 'microChat'; query: { id: string; action: typeof Action.ServiceAccountMessage } }> {
  await dispatcher.landing.openConversation(Action.ServiceAccountMessage, Number(id));
  return { name: 'microChat', query: { id: String(id), action: Action.ServiceAccountMessage } };
}

/** Accounts kept by our own server may name their pages by path; those live on the API server. */
function accountPageUrl(address: string): string {
  const text = String(address ?? '').trim();
  return text.startsWith('/') && !text.startsWith('//') ? siteinfo.baseUrl.replace(/\/+$/, '') + text : text;
}

export function openAccountPage(address: string, title: string): void {
  openInternalBrowser(accountPageUrl(address), title);
}

export function openWebsite(account: { name?: string; website?: string }): void {
  if (!account.website) return void ElMessage.info(NO_WEBSITE_TEXT);
  openAccountPage(account.website, (account.name || '服务号') + ' · 主页');
}
