// What the friend and organization records of the push stream do (103 to 107, 400 to 406): the local store
// changes first, then the views hear of it on the bus. `sender` is the other person.
import { MemberService, ReplyService } from '../db';
import type { InboundRecord } from '../dispatch/message-row';
import type { Envelope } from '../db/initialize';
import { deleteLocalFriend, editUserNameMotto, insertFriend } from './relations';
import { findApply, insertApply, type Apply } from './applies';
import { refreshOrg } from './organization';
import { Action, ActionSet, Format } from '../protocol/codes';
import type { Emit } from '../bus-events';

export const ACCEPTED_TEXT = '我通过了你的朋友验证请求，现在我们可以开始聊天了';

export interface ContactEventDeps {
  getUserInfo: (id: number) => Promise<{ code?: number; data?: Record<string, unknown> | null } | undefined>;
  emit: Emit;
  /** Stores a record as a chat message with its conversation (`Landing.landRecords`). */
  storeMessage: (record: InboundRecord) => Promise<void>;
  /** Recounts the tab badges and/or reloads the conversation list. */
  refresh: (what: { tabs?: boolean; list?: boolean }) => Promise<void> | void;
  setApplies: (applies: Apply[]) => void;
  accountData: () => Promise<[Envelope | undefined, Envelope | undefined]>;
  now?: () => number;
}

const idOf = (r: InboundRecord) => Number(r.sender);
const timeOf = (r: InboundRecord, now: () => number) => Number(r.timestamp ?? r.createTime) || now();

/** The person as the server knows them now; null when unknown (the record is then dropped). */
async function fetchPerson(deps: ContactEventDeps, id: number): Promise<Record<string, unknown> | null> {
  if (!Number.isFinite(id) || id <= 0) return null;
  const answer = await deps.getUserInfo(id);
  const data = answer && answer.code === 200 ? answer.data : null;
  return data && typeof data === 'object' && data.id !== undefined ? data : null;
}

/**
 * 103 and 104: a person changed their name or signature (the new text is the content). A new name also
 * goes where names are shown without asking Users again: their conversation entry (list row and chat
 * header) and their rows as a group member, so it shows at once, not after the next sync.
 */
async function profileChanged(r: InboundRecord, deps: ContactEventDeps, field: 'name' | 'motto'): Promise<void> {
  const id = idOf(r);
  const person = await fetchPerson(deps, id);
  if (!person) return;
  const values = { name: person.name, motto: person.motto, [field]: String(r.content ?? '') };
  await editUserNameMotto(id, values);
  const name = typeof values.name === 'string' ? values.name : '';
  if (field === 'name' && name) {
    await ReplyService.editDatas({ type: 'chat', sender: id }, { name });
    await MemberService.editDatas({ uid: id }, { name });
  }
  deps.emit('refreshUser', { id });
  deps.emit('RefreshBook', { id });
  if (field === 'name' && name) {
    deps.emit('updateReply', { chatid: id });
    await deps.refresh({ list: true });
  }
}

/** 105: a friend request; a second one from the same person replaces the first and is unread again. */
async function requested(r: InboundRecord, deps: ContactEventDeps, now: () => number): Promise<void> {
  const id = idOf(r);
  const person = await fetchPerson(deps, id);
  if (!person) return;
  await insertApply(id, String(person.name ?? ''), String(r.content ?? ''), timeOf(r, now));
  await deps.refresh({ tabs: true, list: false });
  deps.setApplies(await findApply());
  deps.emit('newFriend');
}

/** 106: the person accepted the user's request; the chat opens with their greeting. */
async function accepted(r: InboundRecord, deps: ContactEventDeps): Promise<void> {
  const id = idOf(r);
  const person = await fetchPerson(deps, id);
  if (!person) return;
  await insertFriend(id, person);
  await deps.storeMessage({ ...r, content: ACCEPTED_TEXT, format: Format.Text });
  deps.emit('RefreshBook', { id });
  await deps.refresh({ list: true });
}

/** 107: the person removed the user; their conversation stays but is marked as gone. */
async function removed(r: InboundRecord, deps: ContactEventDeps): Promise<void> {
  const id = idOf(r);
  if (!Number.isFinite(id)) return;
  await deleteLocalFriend(id);
  await ReplyService.editDatas({ type: 'chat', sender: id }, { remove: 1 });
  deps.emit('updateReply', { chatid: id });
  deps.emit('RefreshBook', { id });
  await deps.refresh({ list: true });
}

/** 400 to 406: the organization changed; its tables are loaded again from the account data. */
async function organizationChanged(r: InboundRecord, deps: ContactEventDeps): Promise<void> {
  const [first, second] = await deps.accountData();
  if (first?.code !== 200 || second?.code !== 200) return;
  await refreshOrg(first, second);
  deps.emit('refreshOrg', { id: idOf(r) });
}

/** The handlers by action code, for the dispatcher's event table. */
export function contactEventHandlers(deps: ContactEventDeps): Record<string, (r: InboundRecord) => Promise<void>> {
  const now = deps.now ?? Date.now;
  const handlers: Record<string, (r: InboundRecord) => Promise<void>> = {
    [Action.ContactRenamed]: (r) => profileChanged(r, deps, 'name'),
    [Action.ContactMottoChanged]: (r) => profileChanged(r, deps, 'motto'),
    [Action.FriendRequested]: (r) => requested(r, deps, now),
    [Action.FriendAccepted]: (r) => accepted(r, deps),
    [Action.FriendRemoved]: (r) => removed(r, deps),
  };
  for (const action of ActionSet.OrganizationChanged) handlers[action] = (r) => organizationChanged(r, deps);
  return handlers;
}
