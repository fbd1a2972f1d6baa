// The unsent text of each conversation, kept in the user's own database so that it survives switching chats,
// closing the window and restarting. One draft per conversation, keyed "type:party".
import { withDb } from '@/core/db/database';
import type { Mention } from '@/core/send/compose';

export interface Draft {
  key: string;
  /** Typed text with emoji as {name} tokens (see draft-text). */
  text: string;
  mentions: Mention[];
  /** The quoted message row, as the quote bar shows it; null when nothing is quoted. */
  quote: Record<string, unknown> | null;
  updatedAt: number;
}

export const draftKey = (type: string, party: number | string) => `${type}:${Number(party)}`;

/** A draft worth keeping: some text that is not only white space, or a quote. */
export const isEmptyDraft = (d: Pick<Draft, 'text' | 'quote'>) => !String(d.text ?? '').trim() && !d.quote;

const table = <T>(work: (drafts: import('dexie').Table) => Promise<T>) => withDb((db) => db.enqueue(() => work(db.table('Drafts'))));

export function readDrafts(): Promise<Draft[]> {
  return table((t) => t.toArray() as Promise<Draft[]>);
}

/** Stores the draft, or deletes it when it became empty. */
export function writeDraft(draft: Draft): Promise<unknown> {
  if (isEmptyDraft(draft)) return deleteDraft(draft.key);
  // A plain copy: reactive rows and their proxies do not clone into the store.
  const plain = JSON.parse(JSON.stringify(draft)) as Draft;
  return table((t) => t.put(plain));
}

export function deleteDraft(key: string): Promise<unknown> {
  return table((t) => t.delete(key));
}
