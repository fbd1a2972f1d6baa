// The message fields the view logic reads. Rows come from the local store (Messages, possibly joined with
// Chatappendixs); only the fields used here are named, and every one may be missing on a damaged row.

export interface ViewMessage {
  id?: number;
  messageId?: number;
  type?: string;
  action?: string;
  format?: number;
  sender?: number;
  receiver?: number;
  extra?: number;
  name?: string;
  alias?: string;
  title?: string;
  content?: string;
  callTime?: string;
  quote?: string;
  unread?: number;
  readCount?: number;
  loading?: number;
  /** Kept in the outbox until the server can be reached. */
  waiting?: number;
  fail?: number;
  isLocal?: number;
  age?: number;
  ageBegineTime?: number;
  backFormat?: number;
  backMsg?: string;
  timestamp?: number;
  createTime?: number;
  createtime?: number;
  appendixId?: number;
  Chatappendixscontent?: string;
}

/** Parses a JSON object held as text; anything else (bad JSON, arrays, plain text) gives an empty object. */
export function parseJsonObject(text: unknown): Record<string, unknown> {
  if (typeof text !== 'string' || !text.trim().startsWith('{')) return {};
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** A field of parsed JSON as text ("" when absent or not a plain value). */
export function textField(obj: Record<string, unknown>, key: string): string {
  const v = obj[key];
  return typeof v === 'string' || typeof v === 'number' ? String(v) : '';
}
