// Which way an inbound record goes, by its action code, and whether it is acknowledged once handled. Live
// records and the offline list route differently: the offline list never alerts.

/**
 * Whether a handled record is acknowledged. Everything the server keeps in the offline list is, own messages
 * from another device (109, 320) and group read receipts (321) included: left unacknowledged they came back
 * with the next offline list, a deleted message with them. Not acknowledged: the forced logout (999, whose
 * session is gone), and what the server sends live only (typing notices, call signalling within a call).
 */
export function acknowledgedAction(action: string | number): boolean {
  const a = Number(action);
  return !(a === 999 || a === 108 || (a >= 902 && a <= 909) || (a >= 912 && a <= 931));
}

export type Route =
  | 'loggedInElsewhere' // 999
  | 'accountDisabled' // 998
  | 'message' // stored as a chat message
  | 'event' // handled by the event table
  | 'moment' // prepared as a moment notification, then the event table
  | 'call' // the call handler
  | 'none';

export interface Routing {
  route: Route;
  /** Alert the user (chime, pop-up, tray, desktop notification) before handling. */
  notify: boolean;
}

// The range tests compare the action as text, as the server sends one- or three-digit codes.
const inRange = (a: string, from: string, to: string) => a.length === from.length && a >= from && a <= to;

export function routeLive(action: string | number): Routing {
  const a = String(action);
  if (a === '999') return { route: 'loggedInElsewhere', notify: false };
  if (a === '998') return { route: 'accountDisabled', notify: false };
  if (a === '0' || a === '2' || a === '3' || a === '4') return { route: 'message', notify: true };
  if (inRange(a, '100', '199')) return { route: a === '109' ? 'message' : 'event', notify: false };
  if (inRange(a, '200', '299')) return { route: 'event', notify: a === '200' };
  if (inRange(a, '300', '399')) return { route: a === '320' ? 'message' : 'event', notify: false };
  if (inRange(a, '400', '499')) return { route: 'event', notify: false };
  if (inRange(a, '500', '599')) return { route: 'moment', notify: false };
  if (inRange(a, '900', '998')) return { route: 'call', notify: false };
  return { route: 'none', notify: false };
}

/**
 * The offline list: chat messages are stored without alerts; own messages sent from another device (109, 320)
 * are stored like live ones (otherwise a message written elsewhere while this client was off would be lost);
 * missed calls and other call signalling have nothing to do once offline.
 */
export function routeOffline(action: string | number): Route {
  const a = String(action);
  if (a === '0' || a === '2' || a === '3' || a === '4' || a === '109' || a === '320') return 'message';
  if (inRange(a, '100', '499')) return 'event';
  if (inRange(a, '500', '599')) return 'moment';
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
  const isMe = mine ? (String(record.action) === '502' ? 1 : 2) : 0;
  return { ...record, content, title, extra, unread: 1, isMe };
}
