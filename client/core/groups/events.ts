// What the group records of the push stream do (300 to 319 but the messages, recalls and receipts). The
// sender is the group. Records for a group this device does not know are dropped, except 300, which brings
// the group. The local store changes first; then the tip goes into the conversation and the views hear of it.
import { ReplyService } from '../db';
import type { InboundRecord } from '../dispatch/message-row';
import {
  deleteGroup,
  deleteGroupMember,
  editGroupLeader,
  editLocalGroupName,
  editLocalGroupNotice,
  findGroup,
  findMember,
  groupReply,
  insertGroup,
  joinGroupMember,
  refreshGroupRobot,
  setGroupDisabed,
  setMemberAlias,
} from './local';
import {
  dissolvedText,
  invitedMeText,
  joinedText,
  leftText,
  noticeText,
  removedMeText,
  renamedText,
  titleName,
  transferredText,
} from './texts';
import { idList } from '../dispatch/events';
import { Action, ActionSet, Format } from '../protocol/codes';
import type { Emit } from '../bus-events';

type Envelope = { code?: number; data?: unknown } | undefined;

interface GroupEventDeps {
  userId: () => number | null;
  getGroup: (id: number) => Promise<Envelope>;
  getUserInfo: (id: number) => Promise<Envelope>;
  emit: Emit;
  /** Stores a record as a message of its conversation, creating or raising it (`Landing.landRecords`). */
  storeMessage: (record: InboundRecord) => Promise<void>;
  refresh: () => Promise<void> | void;
  now?: () => number;
}

const groupOf = (r: InboundRecord) => Number(r.sender);

/** The group as the server has it now; null when unknown or not an object. */
async function fetchGroup(deps: GroupEventDeps, id: number): Promise<Record<string, unknown> | null> {
  if (!Number.isFinite(id) || id <= 0) return null;
  const answer = await deps.getGroup(id);
  const data = answer?.code === 200 ? answer.data : null;
  return data && typeof data === 'object' && (data as { id?: unknown }).id !== undefined ? (data as Record<string, unknown>) : null;
}

/** A tip in the group's conversation, only when the conversation exists. */
async function tipWhenListed(r: InboundRecord, deps: GroupEventDeps, content: string, extra?: Partial<InboundRecord>): Promise<boolean> {
  if (!(await groupReply(groupOf(r)))) return false;
  await deps.storeMessage({ ...r, ...extra, content, format: Format.Text });
  return true;
}

async function addedMe(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const group = await fetchGroup(deps, id);
  if (!group) return;
  let inviter = r.title ? titleName(r.title) : '';
  if (!inviter) {
    const answer = await deps.getUserInfo(Number(r.extra));
    inviter = String((answer?.code === 200 && (answer.data as { name?: unknown })?.name) || '未知');
  }
  await insertGroup(group);
  await deps.storeMessage({ ...r, content: invitedMeText(inviter), format: Format.Text });
  deps.emit('updateReply', { chatid: id });
  deps.emit('refreshGroupMember', { id });
}

// 301 and 303: the tip goes in before the conversation is marked removed, since a new message revives it.
async function lostGroup(r: InboundRecord, deps: GroupEventDeps, content: string, mine: boolean): Promise<void> {
  const id = groupOf(r);
  await deleteGroup(id);
  if (mine) {
    const me = deps.userId();
    if (me !== null) await deleteGroupMember(id, [me]);
  }
  const reply = await groupReply(id);
  if (reply && Number(reply.remove) !== 1) {
    await deps.storeMessage({ ...r, content, format: Format.Text });
    await ReplyService.editDatas({ type: 'group', sender: id }, { remove: 1 });
    deps.emit('updateReply', { chatid: id });
    await deps.refresh();
  }
  deps.emit('refreshGroupMember', { id });
}

async function memberLeft(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const uid = Number(r.content);
  if (Number.isFinite(uid)) await deleteGroupMember(id, [uid]);
  await tipWhenListed(r, deps, leftText(titleName(r.title)), { extra: String(r.content) });
  deps.emit('refreshGroupMember', { id });
}

async function renamed(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const name = String(r.content ?? '');
  if (!name) return;
  await editLocalGroupName(id, name);
  if (await groupReply(id)) {
    await ReplyService.editDatas({ type: 'group', sender: id }, { name });
    await tipWhenListed(r, deps, renamedText(titleName(r.title), name));
    deps.emit('updateReply', { chatid: id });
  }
  deps.emit('refreshGroupInfo', { id });
}

async function noticeChanged(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const notice = String(r.content ?? '');
  await editLocalGroupNotice(id, notice);
  if (await tipWhenListed(r, deps, noticeText(notice))) deps.emit('updateReply', { chatid: id });
  deps.emit('refreshGroupInfo', { id });
}

async function transferred(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const uid = Number(r.content);
  if (!Number.isFinite(uid) || uid <= 0) return;
  await editGroupLeader(id, uid);
  const member = await findMember(uid, id);
  deps.emit('refreshGroupMember', { id });
  if (await tipWhenListed(r, deps, transferredText(String(member?.alias || member?.name || '')))) {
    deps.emit('updateReply', { chatid: id });
  }
}

async function stateChanged(r: InboundRecord, deps: GroupEventDeps, state: 0 | 1): Promise<void> {
  const id = groupOf(r);
  await setGroupDisabed(id, state);
  deps.emit('updateReply', { chatid: id });
  await deps.refresh();
}

/** The members of a 311 record: its content maps user ids to names. */
function joinedMembers(content: unknown): Array<{ uid: number; name: string }> {
  try {
    const map = JSON.parse(String(content ?? '')) as Record<string, unknown>;
    if (!map || typeof map !== 'object' || Array.isArray(map)) return [];
    return Object.entries(map)
      .filter(([uid]) => /^\d+$/.test(uid))
      .map(([uid, name]) => ({ uid: Number(uid), name: String(name ?? '') }));
  } catch {
    return [];
  }
}

async function membersJoined(r: InboundRecord, deps: GroupEventDeps, now: () => number): Promise<void> {
  const id = groupOf(r);
  const joined = joinedMembers(r.content);
  if (!joined.length) return;
  await joinGroupMember(joined.map((m) => ({ ...m, type: 0, createTime: now() })), id);
  const text = joinedText(titleName(r.title), joined.map((m) => m.name));
  // Read at once: a join is news in the list but no reason for a badge.
  await tipWhenListed(r, deps, text, { unread: 0 } as Partial<InboundRecord>);
  deps.emit('refreshGroupMember', { id });
}

async function membersRemoved(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const uids = idList(r.content);
  if (uids.length) await deleteGroupMember(id, uids);
  await deps.refresh();
  deps.emit('refreshGroupMember', { id });
}

async function robotsChanged(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const group = await fetchGroup(deps, id);
  if (!group) return;
  await refreshGroupRobot(id, Array.isArray(group.robotList) ? (group.robotList as Record<string, unknown>[]) : []);
  deps.emit('refreshRobot', { id });
}

async function aliasChanged(r: InboundRecord, deps: GroupEventDeps): Promise<void> {
  const id = groupOf(r);
  const uid = Number(r.content);
  if (!Number.isFinite(uid)) return;
  await setMemberAlias(uid, id, String(r.extra ?? ''));
  deps.emit('updateReply', { chatid: id });
  deps.emit('refreshGroupMember', { id });
}

/** The handlers by action code, for the dispatcher's event table. */
export function groupEventHandlers(deps: GroupEventDeps): Record<string, (r: InboundRecord) => Promise<void>> {
  const now = deps.now ?? Date.now;
  // Every record but 300 is about a group this device already has.
  const known = (handle: (r: InboundRecord) => Promise<void>) => async (r: InboundRecord) => {
    if (await findGroup(groupOf(r))) await handle(r);
  };
  const handlers: Record<string, (r: InboundRecord) => Promise<void>> = {
    [Action.AddedToGroup]: (r) => addedMe(r, deps),
    [Action.RemovedFromGroup]: known((r) => lostGroup(r, deps, removedMeText(titleName(r.title)), true)),
    [Action.MemberLeft]: known((r) => memberLeft(r, deps)),
    [Action.GroupDissolved]: known((r) => lostGroup(r, deps, dissolvedText(titleName(r.title)), false)),
    [Action.GroupRenamed]: known((r) => renamed(r, deps)),
    [Action.GroupNoticeChanged]: known((r) => noticeChanged(r, deps)),
    [Action.GroupOwnerChanged]: known((r) => transferred(r, deps)),
    [Action.GroupDisabled]: known((r) => stateChanged(r, deps, 1)),
    [Action.GroupEnabled]: known((r) => stateChanged(r, deps, 0)),
    [Action.MembersJoined]: known((r) => membersJoined(r, deps, now)),
    [Action.MembersRemoved]: known((r) => membersRemoved(r, deps)),
    [Action.MemberAliasChanged]: known((r) => aliasChanged(r, deps)),
  };
  for (const action of ActionSet.GroupRobotsChanged) handlers[action] = known((r) => robotsChanged(r, deps));
  return handlers;
}
