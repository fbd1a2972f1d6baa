// The state of the open conversation: its header, the shown messages (oldest at the top), paging by row-id
// cursor, the jump window, merging announced messages, and read marking. The view supplies scrolling.
import { reactive, shallowRef } from 'vue';
import type { Row } from '@/core/db';
import { chatType } from '@/core/conversations/reply-rules';
import { burnPlaceholder } from '@/core/view/burn';
import { canLoadOlder, findMessageIndex, mergeMessage, prependPage } from '@/core/view/paging';
import { store } from '@/store';
import {
  GetCurrentReply,
  GetMessageList,
  firstUnreadId,
  groupMembers,
  groupRobots,
  markRead,
  organizationLine,
  partyRow,
  type ChatKey,
} from './chat-data';
import { Action } from '@/core/protocol/codes';
import { updateReply } from '@/app/messaging';

interface ChatState {
  chatid: number;
  chataction: string;
  firstId: number;
  page: number;
  status: number;
  reply: Row | null;
  party: Row | null;
  title: string;
  subtitle: string;
  typing: boolean;
  age: number;
  placeholder: string;
  members: Row[];
  robots: Row[];
  loading: boolean;
  /** Row id of the message the "以下为新消息" line stands above (0: none); kept until another opening. */
  unreadFrom: number;
}

export type ScrollIntent = 'bottom' | 'keep-top' | 'follow' | { toId: number } | null;

const TYPING_MS = 3000;

const pickLocalCopy = (row: Row): Row => Object.fromEntries(Object.entries(row).filter(([key]) => key.startsWith('Chatappendixs')));

export function useChatSession(onScroll: (intent: ScrollIntent) => void) {
  const state = reactive<ChatState>({
    chatid: 0, chataction: Action.ChatMessage, firstId: 0, page: 0, status: 0, reply: null, party: null, title: '',
    subtitle: '', typing: false, age: 0, placeholder: '', members: [], robots: [], loading: false, unreadFrom: 0,
  });
  const messages = shallowRef<Row[]>([]);
  let generation = 0;
  let typingTimer: ReturnType<typeof setTimeout> | undefined;

  const userId = () => Number(store.state.user.user?.id ?? 0);
  const key = (): ChatKey => ({ party: state.chatid, action: state.chataction, userId: userId() });
  const kind = () => chatType(state.chataction);

  async function loadHeader() {
    const reply = await GetCurrentReply(state.chatid, state.chataction);
    const party = await partyRow(state.chatid, state.chataction);
    state.reply = reply;
    state.party = party;
    // Before the first message there is no conversation row yet: a burn time chosen then is kept here and
    // goes into the row that the first message creates.
    if (reply) state.age = Number(reply.age) || 0;
    state.placeholder = burnPlaceholder(state.age);
    state.title = String(reply?.alias || reply?.name || party?.alias || party?.name || (kind() === 'system' ? '系统通知' : ''));
    state.subtitle = kind() === 'chat' ? await organizationLine(state.chatid) : '';
    if (kind() === 'group') {
      const [members, robots] = await Promise.all([groupMembers(state.chatid), groupRobots(state.chatid)]);
      state.members = members;
      state.robots = robots;
      const alias: Record<string, string> = {};
      for (const m of members) if (m.alias) alias[String(m.uid)] = String(m.alias);
      store.commit('user/SET_MEMBERALIAS', alias);
    } else {
      state.members = [];
      state.robots = [];
    }
  }

  async function readShown(rows: readonly Row[]) {
    const changed = await markRead(key(), rows);
    if (!changed.length) return;
    const list = [...messages.value];
    for (const row of changed) {
      const at = findMessageIndex(list, Number(row.id));
      if (at >= 0) list[at] = { ...list[at], unread: 0, ageBegineTime: row.ageBegineTime };
    }
    messages.value = list;
    state.reply = await GetCurrentReply(state.chatid, state.chataction);
    await updateReply();
  }

  /** Opens a conversation (or re-opens it around `showId`). */
  async function open(chatid: number, chataction: string, showId?: number) {
    const mine = ++generation;
    Object.assign(state, { chatid, chataction, firstId: 0, page: 0, status: 0, typing: false, loading: true, age: 0, reply: null, unreadFrom: 0 });
    messages.value = [];
    await loadHeader();
    if (mine !== generation) return;
    // Taken before the page below is marked read.
    const unreadFrom = await firstUnreadId(key());
    if (mine !== generation) return;
    state.unreadFrom = unreadFrom;
    const result = await GetMessageList(key(), 0, 0, showId || undefined);
    if (mine !== generation) return;
    const { messages: list, firstId } = prependPage([], result.data, 0);
    messages.value = list;
    Object.assign(state, { firstId, status: result.page.countPage, loading: false });
    onScroll(showId ? { toId: showId } : 'bottom');
    await readShown(list);
  }

  /** Scrolled to the top: the next 20 older messages, keeping the previously top message in place. */
  async function loadOlder() {
    if (state.loading || !canLoadOlder(state.firstId, state.page, state.status)) return;
    const mine = generation;
    state.loading = true;
    const result = await GetMessageList(key(), state.firstId, state.page + 1);
    state.loading = false;
    if (mine !== generation || !result.data.length) return;
    const { messages: list, firstId } = prependPage(messages.value, result.data, state.firstId);
    messages.value = list;
    state.firstId = firstId;
    state.page += 1;
    onScroll('keep-top');
    await readShown(result.data);
  }

  /** The "以下为新消息" line: loads everything from it to the newest when it is older than the shown page. */
  async function toUnreadLine() {
    const target = state.unreadFrom;
    if (!target) return;
    if (findMessageIndex(messages.value, target) < 0) {
      const mine = generation;
      const result = await GetMessageList(key(), 0, 0, target);
      if (mine !== generation) return;
      const { messages: list, firstId } = prependPage([], result.data, 0);
      messages.value = list;
      Object.assign(state, { firstId, status: result.page.countPage, page: 0 });
      await readShown(list);
    }
    onScroll({ toId: target });
  }

  /** Shows a row the pipeline or the dispatcher changed (reset 1: move to the end; 2: in place). */
  function showRow(row: Row, reset?: number, atBottom = true) {
    if (!belongsHere(row)) return;
    const merged = mergeMessage(messages.value, row, reset, atBottom);
    messages.value = merged.messages;
    if (merged.scroll) onScroll('follow');
  }

  function belongsHere(row: Row): boolean {
    if (row.type !== kind()) return false;
    if (kind() === 'group') return Number(row.sender) === state.chatid;
    return Number(row.sender) === state.chatid || Number(row.receiver) === state.chatid;
  }

  function dropRow(rowId: number) {
    messages.value = messages.value.filter((m) => Number(m.id) !== Number(rowId));
  }

  /** "updateMessageList" for this conversation: the announced row is merged as given; without one, a reload. */
  async function onMessageAnnounced(payload: { chatid?: number | string; row?: Row; reset?: number }, atBottom: boolean) {
    if (String(payload?.chatid) !== String(state.chatid)) return;
    if (!payload.row) return open(state.chatid, state.chataction);
    const at = findMessageIndex(messages.value, Number(payload.row.id));
    // The shown copy was read with its local media copy joined in; an update keeps it.
    const row = at >= 0 ? { ...pickLocalCopy(messages.value[at]), ...payload.row } : payload.row;
    showRow(row, payload.reset, atBottom);
    if (at >= 0) return;
    // The peer's message ends its typing notice; it would otherwise linger for the rest of the timeout.
    if (kind() === 'chat' && Number(row.sender) === state.chatid) stopTyping();
    await readShown([row]);
  }

  function onEntering(payload: { chatid?: number | string }) {
    if (String(payload?.chatid) !== String(state.chatid) || kind() !== 'chat') return;
    state.typing = true;
    if (typingTimer) clearTimeout(typingTimer);
    typingTimer = setTimeout(() => (state.typing = false), TYPING_MS);
  }

  function stopTyping() {
    state.typing = false;
    if (typingTimer) clearTimeout(typingTimer);
  }

  function close() {
    generation++;
    if (typingTimer) clearTimeout(typingTimer);
  }

  return { state, messages, open, loadOlder, toUnreadLine, showRow, dropRow, onMessageAnnounced, onEntering, loadHeader, close, key };
}
