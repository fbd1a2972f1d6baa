// The one shape of an inbound record, whichever way it came (push frame or offline list); the narrower views of
// it (a conversation update, an alert, a call signal) are picked from this one.
/**
 * An inbound record: a pushed `Message` (every field present, missing ones at their defaults) or an entry of the
 * offline list (the server's JSON, which may carry `createTime` instead of `timestamp`). Ids travel as decimal
 * text. The dispatcher adds fields of its own while it works (`age`, `unread`, `isMe`, ...).
 */
export interface InboundRecord {
  id: number | string;
  action: string;
  content?: string;
  sender: number | string;
  receiver?: number | string;
  extra?: number | string;
  title?: string;
  format?: number | string;
  timestamp?: number | string;
  createTime?: number | string;
  /** Set from the title for burn-after-reading messages. */
  age?: number;
  [field: string]: unknown;
}
