// The chat view's reads and writes of the local store: pages of a conversation, the conversation row and its
// party, members and robots for the mention picker, and marking messages read with their read report.
import {
  GroupRobotService,
  GroupService,
  MemberService,
  MessageService,
  OfficialService,
  ReplyService,
  UserService,
  DepartmentMemberService,
  FriendService,
  BothService,
  type Condition,
  type Row,
} from '@/core/db';
import { chatType } from '@/core/conversations/reply-rules';
import { readReport, unreadFromOthers } from '@/core/conversations/read-report';
import { jumpLowerBound, PAGE_SIZE } from '@/core/view/paging';
import { firstUnreadRowId } from '@/core/view/unread-marker';
import { readGroupMessages, readMessages } from '@/features/rest/api/message';

export interface ChatKey {
  party: number;
  action: string;
  userId: number;
}

/** The condition of a conversation's messages (without paging). */
function conversationCondition({ party, action, userId }: ChatKey): Condition[] {
  const type = chatType(action);
  if (type === 'group') return [{ sender: party, type: 'group' }];
  return [{ type }, [{ sender: userId, receiver: party }, { or: { sender: party, receiver: userId } }]];
}

/**
 * One page (`GetMessageList`): 20 messages older than the cursor (none: the newest), or with a jump id
 * everything from 10 row ids below it to the newest. Newest first, as the store returns them.
 */
export async function GetMessageList(key: ChatKey, cursor: number, page: number, jumpId?: number) {
  const condition: Condition[] = conversationCondition(key);
  if (jumpId) condition.push({ id: { '>': jumpLowerBound(jumpId) } });
  else if (cursor) condition.push({ id: { '<': cursor } });
  return MessageService.getMessagePageData(condition, page, jumpId ? null : PAGE_SIZE);
}

/** The row id of the conversation's oldest unread message from others (0: none), read before opening marks it. */
export async function firstUnreadId(key: ChatKey): Promise<number> {
  const unread = await MessageService.getTable([...conversationCondition(key), { unread: 1 }]);
  return firstUnreadRowId(unread, chatType(key.action), key.userId);
}

/** All messages of the conversation, newest first. */
function GetAllMessageList(key: ChatKey): Promise<Row[]> {
  return MessageService.getListWithMsg(conversationCondition(key));
}

export async function GetCurrentReply(party: number, action: string): Promise<Row | null> {
  const rows = await ReplyService.getTable({ sender: Number(party), type: chatType(action) });
  return rows[0] ?? null;
}

export async function partyRow(party: number, action: string): Promise<Row | null> {
  const type = chatType(action);
  const service = type === 'group' ? GroupService : type === 'official' ? OfficialService : type === 'chat' ? UserService : null;
  if (!service) return null;
  const [row] = await service.getTable({ id: Number(party) });
  return row ?? null;
}

/** The organization line of a colleague: organization - department - job title, or "". */
export async function organizationLine(uid: number): Promise<string> {
  const [row] = await DepartmentMemberService.getTable({ uid: Number(uid) });
  if (!row) return '';
  return [row.organizationName, row.departName, row.title].filter(Boolean).join('-');
}

export async function groupMembers(groupId: number): Promise<Row[]> {
  return MemberService.getMemebers({ groupId: Number(groupId), remove: 0 });
}

export async function groupRobots(groupId: number): Promise<Row[]> {
  return GroupRobotService.getTable({ groupId: Number(groupId), remove: 0 });
}

/**
 * Friends and groups the user can pick. A friend who is gone, a group the user left, was removed from or that
 * was dissolved, and any party whose conversation is marked removed are not offered: nothing can reach them.
 */
export async function friendAndGroupTargets(): Promise<{ friends: Row[]; groups: Row[] }> {
  // Friends come in two lists: plain friends and friends who are also colleagues ("both").
  const [plain, both, users, groups, removed] = await Promise.all([
    FriendService.getTable(),
    BothService.getTable(),
    UserService.getTable({ remove: 1 }),
    GroupService.getTable(),
    ReplyService.getTable({ remove: 1 }),
  ]);
  const friends = [...plain, ...both.filter((b) => !plain.some((f) => f.id === b.id))];
  const gone = new Set([...users.map((u) => `chat:${u.id}`), ...removed.map((r) => `${r.type}:${r.sender}`)]);
  const live = (type: string) => (row: Row) => Number(row.remove) !== 1 && !gone.has(`${type}:${row.id}`);
  return { friends: friends.filter(live('chat')), groups: groups.filter(live('group')) };
}

/** Sets the conversation's badge to its unread messages from others and clears its mention markers. */
export async function recountBadge(key: ChatKey): Promise<void> {
  const reply = await GetCurrentReply(key.party, key.action);
  if (!reply) return;
  const type = chatType(key.action);
  const unread = await MessageService.getTotals(
    type === 'group'
      ? { sender: key.party, type, unread: 1, extra: { '!=': key.userId } }
      : { sender: key.party, type, unread: 1 },
  );
  await ReplyService.editData(reply.id, { badge: unread, symbols: '[]' });
}

/**
 * Marks shown messages read: locally (starting their burn countdown) and, for chats and groups, with the read
 * report. Returns the rows changed.
 */
export async function markRead(key: ChatKey, shown: readonly Row[], now = Date.now()): Promise<Row[]> {
  const type = chatType(key.action);
  const read = unreadFromOthers(shown, type, key.userId);
  if (!read.length) return [];
  const begin = type === 'system' ? 0 : now;
  for (const m of read) await MessageService.editData(m.id, { unread: 0, ageBegineTime: begin });
  const report = readReport(type, key.party, read);
  if (report?.path === '/message/read') void readMessages(report.body).catch(() => undefined);
  else if (report) void readGroupMessages(report.body).catch(() => undefined);
  await recountBadge(key);
  return read.map((m) => ({ ...m, unread: 0, ageBegineTime: begin }));
}

/** Marks every unread message of the conversation read ("N条新消息" clicked). */
export async function markAllRead(key: ChatKey): Promise<void> {
  const all = await GetAllMessageList(key);
  await markRead(key, all);
  await recountBadge(key);
}

export async function setBurnTime(key: ChatKey, seconds: number): Promise<void> {
  await ReplyService.editDatas({ sender: key.party, type: chatType(key.action) }, { age: seconds });
}

/** Deletes every local message of the conversation (the system channel's clear). */
export async function clearConversation(key: ChatKey): Promise<void> {
  await MessageService.delMessages(conversationCondition(key));
}
