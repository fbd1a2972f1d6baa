// The message search of the side panel: every conversation of the list, in list order, with its messages whose
// content holds the typed text.
import { MessageService, type Row } from '@/core/db';
import { inConversation } from '@/core/conversations/membership';
import type { ChatType } from '@/core/conversations/reply-rules';

export interface SearchGroup {
  reply: Row;
  hits: Row[];
}

// Hits come in row order and are handed out per conversation; a message belongs to at most one conversation of
// each kind and party, which `inConversation` confirms.
function conversationKey(m: Row, userId: number): string | null {
  const sender = Number(m.sender);
  const receiver = Number(m.receiver);
  if (m.type === 'group') return `group:${sender}`;
  if (sender === userId) return `${m.type}:${receiver}`;
  if (receiver === userId) return `${m.type}:${sender}`;
  return null;
}

export async function searchMessages(text: string, replys: readonly Row[], userId: number): Promise<SearchGroup[]> {
  if (!text) return [];
  const matching = await MessageService.searchContent(text);
  const byConversation = new Map<string, Row[]>();
  for (const m of matching) {
    const key = conversationKey(m, Number(userId));
    if (key === null) continue;
    const list = byConversation.get(key);
    if (list) list.push(m);
    else byConversation.set(key, [m]);
  }
  const groups: SearchGroup[] = [];
  for (const reply of replys) {
    const hits = (byConversation.get(`${reply.type}:${Number(reply.sender)}`) ?? [])
      .filter((m) => inConversation(m, reply.type as ChatType, Number(reply.sender), userId))
      .sort((a, b) => Number(b.timestamp) - Number(a.timestamp));
    if (hits.length) groups.push({ reply, hits });
  }
  return groups;
}
