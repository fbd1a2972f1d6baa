// Forwarding one message to chosen friends and groups. Removed targets are skipped (and named back), and a
// refused or failed request ends the wait with an error instead of leaving it open; nothing is stored then.
import { parseJsonObject } from '@/core/view/types';
import { provisionalId } from './echo';
import type { ForwardAnswerEntry, Me, OutgoingRow, SendPorts } from './types';
import { takeOwnCopy, type RowListener } from './pipeline';
import { Action, Format } from '../protocol/codes';

const FORWARD_FAILED_TEXT = '转发失败';
const FORWARD_NO_TARGET_TEXT = '所选会话已被移出或删除，无法转发';

export interface ForwardTarget {
  kind: 'friend' | 'group';
  id: number;
  name?: string;
  /** The friend deleted the user, or the user left the group / it was dissolved. */
  removed?: boolean;
}

export interface ForwardSource {
  content: string;
  format: number;
  extra?: number;
}

interface ForwardResult {
  ok: boolean;
  rows: OutgoingRow[];
  skipped: ForwardTarget[];
  error?: string;
}

/** The content a forward sends: a link keeps only its title and address. */
function forwardContent(source: ForwardSource): string {
  if (Number(source.format) !== Format.Link) return source.content;
  const link = parseJsonObject(source.content);
  return JSON.stringify({ title: link.title ?? '', url: link.url ?? '' });
}

function copyFor(target: ForwardTarget, me: Me, source: ForwardSource, now: number): OutgoingRow {
  const group = target.kind === 'group';
  const time = provisionalId(now);
  return {
    messageId: time,
    isLocal: 0,
    type: group ? 'group' : 'chat',
    action: group ? Action.GroupMessage : Action.ChatMessage,
    sender: group ? target.id : me.id,
    receiver: group ? me.id : target.id,
    extra: me.id,
    name: me.name,
    alias: '',
    title: group ? JSON.stringify({ name: me.name }) : '',
    callTime: '',
    content: source.content,
    format: Number(source.format),
    quote: '',
    unread: 1,
    loading: 1,
    fail: 0,
    readCount: 0,
    ageBegineTime: 0,
    appendixId: -1,
    age: 0,
    timestamp: time,
    createtime: time,
  };
}

export async function forwardMessage(
  ports: SendPorts,
  me: Me,
  source: ForwardSource,
  targets: readonly ForwardTarget[],
  onRow: (row: OutgoingRow) => void = () => undefined,
): Promise<ForwardResult> {
  const skipped = targets.filter((t) => t.removed);
  const live = [...targets.filter((t) => !t.removed && t.kind === 'group'), ...targets.filter((t) => !t.removed && t.kind === 'friend')];
  if (!live.length) return { ok: false, rows: [], skipped, error: FORWARD_NO_TARGET_TEXT };

  const now = ports.now ? ports.now() : Date.now();
  const copies = live.map((t) => ({ target: t, row: copyFor(t, me, source, now) }));
  const body = {
    content: forwardContent(source),
    extra: source.extra ?? me.id,
    format: Number(source.format),
    receiver: live.map((t) => ({ action: t.kind === 'group' ? Action.GroupMessage : Action.ChatMessage, id: t.id, age: 0 })),
  };

  let entries: ForwardAnswerEntry[];
  try {
    const answer = await ports.api.messageForward(body);
    if (!answer || answer.code !== 200 || !Array.isArray(answer.data)) {
      return { ok: false, rows: [], skipped, error: answer?.message || FORWARD_FAILED_TEXT };
    }
    entries = answer.data;
  } catch {
    return { ok: false, rows: [], skipped, error: FORWARD_FAILED_TEXT };
  }

  const rows: OutgoingRow[] = [];
  for (const { target, row } of copies) {
    const action = target.kind === 'group' ? Action.GroupMessage : Action.ChatMessage;
    const entry = entries.find((e) => Number(e.id) === target.id && String(e.action) === action);
    const mid = Number(entry?.mid);
    if (!entry || !Number.isFinite(mid) || mid <= 0) continue;
    const time = Number(entry.timestamp) || now;
    const sent = await ports.store.landMessage({ ...row, messageId: mid, loading: 0, fail: 0, timestamp: time, createtime: time }, target.id, true);
    takeOwnCopy(ports, mid, target.kind === 'group');
    if (!sent) continue;
    rows.push(sent);
    onRow(sent);
  }
  await ports.conversations.updateReply();
  return { ok: true, rows, skipped };
}

export type { RowListener };
