// The message search of the side panel: every conversation of the list, in list order, with its messages whose
// content holds the typed text.
import { MessageService, type Row } from '@/core/db';
import { inConversation } from '@/core/conversations/membership';
import { contentMatches } from '@/core/conversations/search';
import type { ChatType } from '@/core/conversations/reply-rules';

export interface SearchGroup {
  reply: Row;
  hits: Row[];
}

/** The store narrows by pattern (where a typed `%` is a wildcard); the exact, case-kept test decides. */
export async function searchMessages(text: string, replys: readonly Row[], userId: number): Promise<SearchGroup[]> {
  if (!text) return [];
  const rows = await MessageService.getTable({ content: { like: `%${text}%` } });
  const matching = rows.filter((m) => contentMatches(m.content, text));
  const groups: SearchGroup[] = [];
  for (const reply of replys) {
    const hits = matching
      .filter((m) => inConversation(m, reply.type as ChatType, Number(reply.sender), userId))
      .sort((a, b) => Number(b.timestamp) - Number(a.timestamp));
    if (hits.length) groups.push({ reply, hits });
  }
  return groups;
}
