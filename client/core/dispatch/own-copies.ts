// The server keeps a copy of every message sent here for the user's other devices (109, 320), and lists it to
// this device too until it is taken. The echo of a message carries its provisional id in its title (`localId`),
// and the server keeps the title, so the copy names the echo it came from: a page reloaded between a send and
// its answer still holds the echo under that provisional id, and the copy is that message, given its server id,
// not a second one.
import { MessageService, type Row } from '../db';

const KEY = 'localId';

/** The title JSON of an echo, with its provisional id; a title that is not a JSON object is left as it is. */
export function withLocalId(title: string, localId: number): string {
  try {
    const parsed: unknown = JSON.parse(title || '{}');
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return JSON.stringify({ ...parsed, [KEY]: localId });
  } catch {
    // not ours to change
  }
  return title;
}

function localIdOf(title: unknown): number | null {
  if (typeof title !== 'string' || !title.includes(KEY)) return null;
  try {
    const id = Number((JSON.parse(title) as Record<string, unknown>)?.[KEY]);
    return Number.isSafeInteger(id) && id > 0 ? id : null;
  } catch {
    return null;
  }
}

/** Written by the user: in groups the author is `extra`, elsewhere the sender. */
const isOwn = (row: Row, userId: number) => Number(row.type === 'group' ? row.extra : row.sender) === userId;

const sameConversation = (a: Row, b: Row) =>
  a.type === b.type && Number(a.sender) === Number(b.sender) && (a.type === 'group' || Number(a.receiver) === Number(b.receiver));

/** Rows about to be stored that are copies of echoes already stored here, each with its echo. */
export async function echoesOf(rows: readonly Row[], userId: number): Promise<Map<Row, Row>> {
  const wanted = new Map<number, Row>();
  for (const row of rows) {
    const localId = isOwn(row, userId) ? localIdOf(row.title) : null;
    if (localId !== null && localId !== Number(row.messageId)) wanted.set(localId, row);
  }
  const found = new Map<Row, Row>();
  if (!wanted.size) return found;
  for (const echo of await MessageService.getTable({ messageId: { in: [...wanted.keys()] } })) {
    const copy = wanted.get(Number(echo.messageId));
    if (copy && isOwn(echo, userId) && sameConversation(echo, copy) && echo.content === copy.content) found.set(copy, echo);
  }
  return found;
}

/** Gives each echo the server id and time of its copy, as the send's answer would have; the rows as stored. */
export async function confirmEchoes(echoes: ReadonlyMap<Row, Row>): Promise<Map<Row, Row>> {
  const confirmed = new Map<Row, Row>();
  for (const [copy, echo] of echoes) {
    const values = { messageId: Number(copy.messageId), loading: 0, fail: 0, timestamp: copy.timestamp, createtime: copy.createtime };
    if (await MessageService.editData(echo.id, values)) confirmed.set(copy, { ...echo, ...values });
  }
  return confirmed;
}
