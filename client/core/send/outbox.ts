// The outbox: messages written while the push connection is down or the server cannot be reached wait here,
// marked waiting (not failed), and go out in the order they were written, each once, when the server answers
// again. Only the server's refusal marks one failed. Entries live in the user's database, so a reload keeps them.
import type { RobotMention } from './pipeline';

export interface OutboxEntry {
  /** The message's row id: also the order the outbox sends in. */
  rowId: number;
  chatid: number;
  chataction: string;
  robot?: RobotMention | null;
}

export interface OutboxPort {
  /** Keeps the entry and marks its row waiting. */
  add(entry: OutboxEntry): Promise<void>;
  /** Drops the entry and the row's waiting mark. */
  remove(rowId: number): Promise<void>;
  /** The waiting entries, oldest first. */
  entries(): Promise<OutboxEntry[]>;
  /** Whether messages may go straight out: the push connection is up. */
  online(): boolean;
}

/**
 * A send that got no answer from the server: no response at all (offline, refused connection, time-out) or a
 * failure of the server or a proxy in front of it (5xx). Anything else the server said is its answer.
 */
export function isUnreachable(error: unknown): boolean {
  const status = (error as { response?: { status?: unknown } } | null)?.response?.status;
  return typeof status !== 'number' || status >= 500;
}

/** Whether a new message must queue behind the outbox: it is not empty, or nothing can go out now. */
export async function mustWait(outbox: OutboxPort): Promise<boolean> {
  return !outbox.online() || (await outbox.entries()).length > 0;
}
