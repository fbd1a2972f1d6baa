// The message search of the side panel: every conversation of the list, in list order, with its messages whose
// content holds the typed text. The groups and their counts come from the word index alone; the messages of a
// group are read when the group is opened.
import { MessageService, type Row } from '@/core/db';
import { inConversation } from '@/core/conversations/membership';
import type { ChatType } from '@/core/conversations/reply-rules';

export interface SearchGroup {
  reply: Row;
  /** Row ids of the hits, in row order. */
  hitIds: number[];
}

interface MessageParty {
  type: string;
  sender: number;
  receiver: number;
}

// Hits come in row order and are handed out per conversation; a message belongs to at most one conversation of
// each kind and party, which `inConversation` confirms.
function conversationKey(m: MessageParty, userId: number): string | null {
  if (m.type === 'group') return `group:${m.sender}`;
  if (m.sender === userId) return `${m.type}:${m.receiver}`;
  if (m.receiver === userId) return `${m.type}:${m.sender}`;
  return null;
}

export async function searchMessages(text: string, replys: readonly Row[], userId: number): Promise<SearchGroup[]> {
  if (!text) return [];
  const me = Number(userId);
  const matching = await MessageService.searchContentKeys(text);
  const byConversation = new Map<string, typeof matching>();
  for (const m of matching) {
    const key = conversationKey(m, me);
    if (key === null) continue;
    const list = byConversation.get(key);
    if (list) list.push(m);
    else byConversation.set(key, [m]);
  }
  const groups: SearchGroup[] = [];
  for (const reply of replys) {
    const party = Number(reply.sender);
    const hitIds = (byConversation.get(`${reply.type}:${party}`) ?? [])
      .filter((m) => inConversation(m, reply.type as ChatType, party, me))
      .map((m) => m.id);
    if (hitIds.length) groups.push({ reply, hitIds });
  }
  return groups;
}

/** The hits of a group as messages, newest first (the same time keeps row order). */
export async function searchHits(group: SearchGroup): Promise<Row[]> {
  const rows = await MessageService.getByIds(group.hitIds);
  return rows.sort((a, b) => Number(b.timestamp) - Number(a.timestamp));
}
