// Which way an inbound record goes, by its action code, and whether it is acknowledged once handled. Live
// records and the offline list route differently: the offline list never alerts.
import { Action, ActionRange } from '../protocol/codes';
import { inActionRange } from '../protocol/action-range';

/** The call invitations, which wait in the offline list like any event; the rest of the signalling is live only. */
const CALL_INVITATIONS: readonly string[] = [Action.VoiceCall, Action.VideoCall, Action.GroupVoiceCall, Action.GroupVideoCall];
const CHAT_MESSAGES: readonly string[] = [Action.ChatMessage, Action.SystemMessage, Action.GroupMessage, Action.RobotMessage];

/**
 * Whether a handled record is acknowledged. Everything the server keeps in the offline list is, own messages
 * from another device (109, 320) and group read receipts (321) included: left unacknowledged they came back
 * with the next offline list, a deleted message with them. Not acknowledged: the forced logout (999, whose
 * session is gone), and what the server sends live only (typing notices, call signalling within a call).
 */
export function acknowledgedAction(action: string | number): boolean {
  const a = String(action);
  if (a === Action.LoggedInElsewhere || a === Action.Typing) return false;
  return !(inActionRange(a, ActionRange.CallSignals) && !CALL_INVITATIONS.includes(a));
}

export type Route =
  | 'loggedInElsewhere' // 999
  | 'accountDisabled' // 998
  | 'message' // stored as a chat message
  | 'event' // handled by the event table
  | 'moment' // prepared as a moment notification, then the event table
  | 'call' // the call handler
  | 'none';

interface Routing {
  route: Route;
  /** Alert the user (chime, pop-up, tray, desktop notification) before handling. */
  notify: boolean;
}

export function routeLive(action: string | number): Routing {
  const a = String(action);
  if (a === Action.LoggedInElsewhere) return { route: 'loggedInElsewhere', notify: false };
  if (a === Action.AccountDisabled) return { route: 'accountDisabled', notify: false };
  if (CHAT_MESSAGES.includes(a)) return { route: 'message', notify: true };
  if (inActionRange(a, ActionRange.Contacts)) return { route: a === Action.OwnChatMessage ? 'message' : 'event', notify: false };
  if (inActionRange(a, ActionRange.ServiceAccounts)) return { route: 'event', notify: a === Action.ServiceAccountMessage };
  if (inActionRange(a, ActionRange.Groups)) return { route: a === Action.OwnGroupMessage ? 'message' : 'event', notify: false };
  if (inActionRange(a, ActionRange.Organization)) return { route: 'event', notify: false };
  if (inActionRange(a, ActionRange.Moments)) return { route: 'moment', notify: false };
  if (inActionRange(a, ActionRange.Calls)) return { route: 'call', notify: false };
  return { route: 'none', notify: false };
}

/**
 * The offline list: chat messages are stored without alerts; own messages sent from another device (109, 320)
 * are stored like live ones (otherwise a message written elsewhere while this client was off would be lost);
 * missed calls and other call signalling have nothing to do once offline.
 */
export function routeOffline(action: string | number): Route {
  const a = String(action);
  if (CHAT_MESSAGES.includes(a) || a === Action.OwnChatMessage || a === Action.OwnGroupMessage) return 'message';
  if (inActionRange(a, { from: ActionRange.Contacts.from, to: ActionRange.Organization.to })) return 'event';
  if (inActionRange(a, ActionRange.Moments)) return 'moment';
  return 'none';
}

/** Moment notifications get their text fields filled and `isMe` set before handling. */
export function prepareMomentRecord<T extends { action: string; content?: string; title?: string; extra?: string | number }>(
  record: T,
  userId: number | string,
): T & { unread: 1; isMe: 0 | 1 | 2 } {
  const content = record.content ?? '';
  const title = record.title ?? '';
  const extra = record.extra ?? '';
  const mine = String(extra) === String(userId) || String(title) === String(userId);
  const isMe = mine ? (String(record.action) === Action.MomentCommented ? 1 : 2) : 0;
  return { ...record, content, title, extra, unread: 1, isMe };
}
