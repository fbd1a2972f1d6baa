// The outbox of this window: sent whenever the push connection is bound again, and tried every few seconds
// while anything waits (the server may be back before the push is). One run at a time, so each waiting
// message goes out once, in order.
import { sendOutbox } from '@/core/send/pipeline';
import { outboxStore } from '@/core/send/outbox-store';
import type { OutgoingRow } from '@/core/send/types';
import { bus } from '@/features/shell/bus';
import { isPushBound, onPushBound } from '@/features/shell/push';

const RETRY_MS = 5000;

export const windowOutbox = () => outboxStore(isPushBound);

let running: Promise<void> | null = null;
let again = false;
let timer: ReturnType<typeof setTimeout> | undefined;

// The open chat shows each outcome (sent, or failed by the server's refusal) as it comes.
const show = (row: OutgoingRow) => {
  const chatid = row.type === 'group' ? Number(row.sender) : Number(row.receiver);
  bus.emit('updateMessageList', { id: Number(row.id), chatid, row, reset: 2 });
};

/** Sends what waits; a run asked for while one is going starts again when it ends. */
export function flushOutbox(): Promise<void> {
  if (running) {
    again = true;
    return running;
  }
  running = (async () => {
    if (timer) clearTimeout(timer);
    timer = undefined;
    const { chatPorts } = await import('./chat-ports');
    do {
      again = false;
      if (!isPushBound()) break;
      const { waiting } = await sendOutbox({ ...chatPorts(), outbox: windowOutbox() }, show).catch((e) => {
        console.warn('待发消息发送失败', e);
        return { waiting: true };
      });
      if (waiting) again = false;
    } while (again);
    const left = (await windowOutbox().entries().catch(() => [])).length;
    if (left) timer = setTimeout(() => void flushOutbox(), RETRY_MS);
  })().finally(() => (running = null));
  return running;
}

export function installOutbox(): void {
  onPushBound(() => void flushOutbox());
  window.addEventListener('online', () => void flushOutbox());
}
