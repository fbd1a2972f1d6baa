// The drafts of the logged-in user, held in memory for the conversation list and the chat view, and written
// through to the user's database on every change. Read once per window after login.
import { reactive } from 'vue';
import { deleteDraft, draftKey, isEmptyDraft, readDrafts, writeDraft, type Draft } from '@/core/drafts/drafts-store';

export { draftKey };

const drafts = reactive(new Map<string, Draft>());
let loading: Promise<void> | null = null;

/** Reads the stored drafts (once); the list shows them as soon as they are in. */
export function loadDrafts(): Promise<void> {
  loading ??= readDrafts()
    .then((rows) => {
      for (const row of rows) if (!drafts.has(row.key)) drafts.set(row.key, row);
    })
    .catch((e) => {
      loading = null;
      console.warn('草稿读取失败', e);
    });
  return loading;
}

export const draftOf = (key: string): Draft | undefined => drafts.get(key);

/** Keeps what is typed for a conversation; an empty editor without a quote drops the draft. */
export function saveDraft(key: string, value: Pick<Draft, 'text' | 'mentions' | 'quote'>): void {
  const draft: Draft = { key, text: value.text, mentions: [...value.mentions], quote: value.quote, updatedAt: Date.now() };
  if (isEmptyDraft(draft)) {
    if (!drafts.has(key)) return;
    drafts.delete(key);
    void deleteDraft(key).catch((e) => console.warn('草稿删除失败', e));
    return;
  }
  drafts.set(key, draft);
  void writeDraft(draft).catch((e) => console.warn('草稿保存失败', e));
}
