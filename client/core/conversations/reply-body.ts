// The conversation row a first message creates (`replyBody`). The caller looks up the party's row (Users,
// Groups or Officials, and whether the system channel is muted) and inserts the result.
import {
  chatType,
  isFromOtherParty,
  isOpen,
  mentionMarker,
  mentionsUser,
  recordTime,
  type ConversationUpdate,
  type RoutePath,
} from './reply-rules';
import { Action, ActionRange } from '../protocol/codes';

export interface PartyRows {
  user?: { name?: string; alias?: string; motto?: string; disturb?: number };
  group?: { name?: string; notice?: string; disturb?: number; uid?: number; state?: number };
  official?: { name?: string; account?: string; greet?: string; description?: string; webhook?: string; disturb?: number };
  /** Any Disturbs row of type 3 exists. */
  systemMuted?: boolean;
}

interface NewReply {
  sender: number;
  receiver: number;
  type: string;
  action: string;
  name: string;
  badge: number;
  show: 0;
  top: 0;
  remove: 0;
  disturb: number;
  timestamp: number;
  createtime: number;
  updatetime: number;
  messageId: number;
  [column: string]: unknown;
}

/** The action a conversation of each kind is opened with. */
export const CONVERSATION_ACTION = {
  chat: Action.ChatMessage,
  system: Action.SystemMessage,
  group: Action.GroupMessage,
  official: Action.ServiceAccountMessage,
} as const;

export function replyBody(
  r: ConversationUpdate,
  partyId: number,
  userId: number,
  ctx: { route: RoutePath | null | undefined; userName: string; rows: PartyRows },
): NewReply {
  const kind = chatType(r.action);
  const time = recordTime(r);
  const action = String(r.action);
  const raises =
    !isOpen(r, ctx.route) &&
    isFromOtherParty(r, userId) &&
    action !== Action.OwnChatMessage &&
    action !== Action.OwnGroupMessage &&
    Number(action) < Number(ActionRange.CallSignals.from);

  const row: NewReply = {
    sender: Number(partyId),
    receiver: Number(userId),
    type: kind,
    action: CONVERSATION_ACTION[kind],
    name: '',
    badge: raises ? 1 : 0,
    show: 0,
    top: 0,
    remove: 0,
    disturb: 0,
    timestamp: time,
    createtime: time,
    updatetime: time,
    messageId: Number(r.id),
  };

  const { user, group, official, systemMuted } = ctx.rows;
  if (kind === 'chat') {
    Object.assign(row, { name: user?.name ?? '', alias: user?.alias ?? '', motto: user?.motto ?? '' });
    row.disturb = Number(user?.disturb) || 0;
    row.age = Number(r.age) || 0;
  } else if (kind === 'system') {
    row.name = '系统通知';
    row.disturb = systemMuted ? 1 : 0;
  } else if (kind === 'official') {
    Object.assign(row, {
      name: official?.name ?? '',
      account: official?.account ?? '',
      greet: official?.greet ?? '',
      description: official?.description ?? '',
      webhook: official?.webhook ?? '',
    });
    row.disturb = Number(official?.disturb) || 0;
  } else {
    Object.assign(row, { name: group?.name ?? '', notice: group?.notice ?? '', uid: group?.uid, state: group?.state ?? 0 });
    row.disturb = Number(group?.disturb) || 0;
    row.age = Number(r.age) || 0;
    if (raises && mentionsUser(r, ctx.userName)) row.symbols = JSON.stringify([mentionMarker(r.extra ?? 0)]);
  }
  return row;
}
