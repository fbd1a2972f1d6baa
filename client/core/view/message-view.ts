// How the chat view lays out a conversation: which rows are cards, notices or bubbles, where time lines go,
// whose side a bubble is on, and the state marks under the user's own bubbles.
import { shownName, type NameMap } from '../contacts/shown-name';
import { timeFrom } from './time';
import { parseJsonObject, type ViewMessage } from './types';
import { Action, ActionRange, Format } from '../protocol/codes';

/** A time line precedes the first message and any message more than this long after the one before it. */
const TIME_LINE_GAP_MS = 120_000;

/** Time format of time lines and system cards. */
const MESSAGE_TIME_FORMAT = 'yyyy年mm月dd日 hh:MM:ss';

/** Recall is offered until this long after the message's time. */
const RECALL_WINDOW_MS = 5 * 60_000;

const NOTICE_ACTIONS = new Set<string>([
  Action.AddedToGroup,
  Action.RemovedFromGroup,
  Action.MemberLeft,
  Action.GroupDissolved,
  Action.GroupRenamed,
  Action.FriendAccepted,
  Action.MembersJoined,
  Action.GroupOwnerChanged,
]);
const RECALLED_ACTIONS = new Set<string>([Action.ChatRecalled, Action.GroupRecalled]);

type MessageLayout = 'system-card' | 'notice' | 'recalled' | 'bubble';

export function messageTime(m: ViewMessage): number {
  return Number(m.timestamp ?? m.createTime ?? m.createtime ?? 0) || 0;
}

export function messageLayout(m: ViewMessage): MessageLayout {
  if (m.type === 'system') return 'system-card';
  const action = String(m.action ?? '');
  if (NOTICE_ACTIONS.has(action)) return 'notice';
  if (RECALLED_ACTIONS.has(action)) return 'recalled';
  return 'bubble';
}

/** Whether a message shows a time line above it, given the message shown before it (none for the first). */
export function needsTimeLine(previous: ViewMessage | null | undefined, current: ViewMessage): boolean {
  if (!previous) return true;
  return messageTime(current) - messageTime(previous) > TIME_LINE_GAP_MS;
}

/** The label of a time line or system card. */
export function messageTimeLabel(m: ViewMessage, now?: number): string {
  return timeFrom(messageTime(m), MESSAGE_TIME_FORMAT, now);
}

/** Whether the user wrote the message: for groups the member is in `extra`, otherwise the sender. */
export function isMe(m: ViewMessage, userId: number): boolean {
  return m.type === 'group' ? Number(m.extra) === Number(userId) : Number(m.sender) === Number(userId);
}

/** Whether a format-0 message is a call record (shown with a call mark, not as text). */
export function isCallRecord(m: ViewMessage): boolean {
  return Number(m.action) >= Number(ActionRange.CallSignals.from);
}

/** The read mark under one of the user's own bubbles, or "" when none is shown. */
export function readStateLabel(m: ViewMessage): string {
  if (m.fail) return '';
  if (m.type === 'group') return m.isLocal ? '' : `${Number(m.readCount) || 0}人已读`;
  if (m.type === 'chat') return Number(m.unread) === 1 ? '未读' : '已读';
  return '';
}

/** Whether the user may still recall one of their messages. */
export function canRecall(m: ViewMessage, userId: number, now: number = Date.now()): boolean {
  if (!isMe(m, userId) || m.fail || m.loading || isCallRecord(m)) return false;
  return now - messageTime(m) <= RECALL_WINDOW_MS;
}

/** Whether a recalled notice offers "重新编辑": the user's own recalled text. */
export function canReedit(m: ViewMessage, userId: number): boolean {
  return RECALLED_ACTIONS.has(String(m.action)) && Number(m.backFormat) === Format.Text && isMe(m, userId);
}

/** The server id of the quoted message named by the title (`qt`), or null. */
export function quotedId(m: ViewMessage): number | null {
  const qt = Number(parseJsonObject(m.title).qt);
  return Number.isFinite(qt) && qt > 0 ? qt : null;
}

/** The quoted message kept on the row (`quote`, JSON of its row), or null. */
export function quotedMessage(m: ViewMessage): ViewMessage | null {
  if (quotedId(m) === null) return null;
  const quote = parseJsonObject(m.quote);
  return Object.keys(quote).length ? (quote as ViewMessage) : null;
}

/** The author line over someone else's bubble: the member's shown name in groups, else the sender's. */
export function authorLine(m: ViewMessage, aliasMap: NameMap = {}, memberAlias: NameMap = {}): string {
  if (m.type === 'group') return shownName(m.extra, m.name, aliasMap, memberAlias);
  return shownName(m.sender, m.name, aliasMap);
}

/** A call record's bubble: the mark to show and the text after it. */
export function callRecordView(m: ViewMessage): { mark: 'voice' | 'video'; text: string } {
  const content = parseJsonObject(m.content);
  const type = typeof content.type === 'string' ? content.type : '';
  const text = typeof content.text === 'string' ? content.text : '';
  return {
    mark: type === 'voice' || type === 'voiced' ? 'voice' : 'video',
    text: [text, m.callTime ?? ''].filter(Boolean).join(' '),
  };
}

/**
 * The message that Up in an empty editor takes back for editing: the user's newest own text that can still be
 * recalled (sent, not failed, within the recall window); null when there is none.
 */
export function lastEditableText(messages: readonly ViewMessage[], userId: number, now: number = Date.now()): ViewMessage | null {
  for (let i = messages.length - 1; i >= 0; i--) {
    const m = messages[i];
    if (!isMe(m, userId) || Number(m.format) !== 0 || RECALLED_ACTIONS.has(String(m.action)) || isCallRecord(m)) continue;
    return canRecall(m, userId, now) ? m : null;
  }
  return null;
}
